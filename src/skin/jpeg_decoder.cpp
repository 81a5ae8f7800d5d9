/*
 * Decodes a JPEG held in memory to packed blue-green-red rows. libjpeg reports fatal errors
 * through a callback that must not return, so the callback jumps back into the decoding function,
 * which frees the decoder and reports failure. The pixels go into a picture owned by the outer
 * function, which therefore survives the jump and is destroyed normally.
 */
#include "skin/jpeg_decoder.h"

#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>

namespace {

struct ErrorManager {
    // Must stay the first member: libjpeg hands back a pointer to it, and onError casts that to
    // the whole struct.
    jpeg_error_mgr base;
    std::jmp_buf jump;
};

[[noreturn]] void onError(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<ErrorManager*>(info->err)->jump, 1);
}

// Drops warnings and trace messages, which would otherwise reach stderr.
void onMessage(j_common_ptr, int) {}

// Only plain data lives in this frame, so leaving it by longjmp skips no destructor.
bool decode(std::span<const std::uint8_t> file, DecodedPicture* out)
{
    jpeg_decompress_struct info;
    ErrorManager errors;
    info.err = jpeg_std_error(&errors.base);
    errors.base.error_exit = onError;
    errors.base.emit_message = onMessage;
    // Reached a second time, with a non-zero value, whenever onError jumps.
    if (setjmp(errors.jump)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, file.data(), static_cast<unsigned long>(file.size()));
    if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    // libjpeg has no conversion from these colour spaces to RGB.
    if (info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    info.out_color_space = JCS_EXT_BGR;
    info.dct_method = JDCT_IFAST;
    info.do_fancy_upsampling = FALSE;
    // Tested on the header's size, before the decoder and the pixel buffer take memory for it.
    if (static_cast<std::int64_t>(info.image_width) * info.image_height > kMaxJpegPixels) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_start_decompress(&info);
    if (info.output_components != 3 || info.output_width == 0 || info.output_height == 0) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    out->width = static_cast<int>(info.output_width);
    out->height = static_cast<int>(info.output_height);
    const std::size_t rowBytes = static_cast<std::size_t>(out->width) * 3;
    out->bgr.resize(rowBytes * out->height);
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = out->bgr.data() + rowBytes * info.output_scanline;
        if (jpeg_read_scanlines(&info, &row, 1) != 1)
            break;
    }
    const bool complete = info.output_scanline == info.output_height;
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return complete;
}

}  // namespace

std::optional<DecodedPicture> DecodeJpeg(std::span<const std::uint8_t> file)
{
    if (file.size() < 4)
        return std::nullopt;
    DecodedPicture picture;
    if (!decode(file, &picture))
        return std::nullopt;
    return picture;
}
