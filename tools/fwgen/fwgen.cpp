// fwgen: builds the K27's built-in firmware image at build time.
//
// The mouse program itself is not ours to ship, so the image holds a deterministic stand-in program
// behind a real kind-4 header: the boot loader accepts it, the simulated mouse takes its version,
// and the 16-bit total over the 64 KB address space matches the checksum field of the image's file
// name. Outputs: a C++ source embedding the raw bytes, and optionally the same image as Intel HEX
// and as a raw binary.
//
//   fwgen --cpp <file.cpp> [--hex <file.hex>] [--bin <file.bin>]
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr std::size_t kAddressSpace = 0x10000;
constexpr std::size_t kImageLength = 0xE000;      // device addresses 0x0000-0xDFFF
constexpr std::size_t kLoaderArea = 0x2400;       // boot loader's own area, left erased (0xFF)
constexpr std::size_t kHeaderBase = 0x2400;       // kind-4 header
constexpr std::uint16_t kEndAddress = 0xDFFF;
constexpr std::uint16_t kVersion = 0x0012;
constexpr std::uint16_t kWantedTotal = 0xA0EA;     // the checksum field of the image's file name
constexpr char kImageName[] = "PX20517-QTX-K27";
constexpr std::uint8_t kSignature[5] = {0x80, 0x09, 0x09, 0x80, 0x01};

// Header offsets from the base address.
constexpr std::size_t kOffChecksum = 0x00;   // 32-bit sum of base+4 .. end address
constexpr std::size_t kOffEnd = 0x04;        // 16-bit end address
constexpr std::size_t kOffFree = 0x06;       // 32 bytes the loader does not check
constexpr std::size_t kOffSignature = 0x26;
constexpr std::size_t kOffName = 0x2B;

// The last 512 bytes of the image are padding whose values make the 64 KB total come out right.
constexpr std::size_t kPadLength = 512;
constexpr std::size_t kPadStart = kEndAddress + 1 - kPadLength;

using Space = std::array<std::uint8_t, kAddressSpace>;

std::uint32_t sum32(const Space& s, std::size_t from, std::size_t to)
{
    std::uint32_t sum = 0;
    for (std::size_t i = from; i <= to; ++i)
        sum += s[i];
    return sum;
}

std::uint16_t total16(const Space& s)
{
    std::uint32_t sum = 0;
    for (std::uint8_t b : s)
        sum += b;
    return static_cast<std::uint16_t>(sum);
}

void put32(Space& s, std::size_t at, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        s[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

void sealHeader(Space& s)
{
    put32(s, kHeaderBase + kOffChecksum, sum32(s, kHeaderBase + 4, kEndAddress));
}

// A stand-in program: deterministic, not constant, so a transfer that drops or shifts a block is
// caught by the verify pass and the totals.
void fillProgram(Space& s, std::size_t from)
{
    std::uint32_t state = 0x4B27u;
    for (std::size_t a = from; a <= kEndAddress; ++a) {
        state = state * 1664525u + 1013904223u;
        s[a] = static_cast<std::uint8_t>(state >> 24);
    }
}

bool buildImage(Space& s)
{
    s.fill(0xFF);
    std::size_t at = kHeaderBase;
    // 0x00 checksum (sealed last), 0x04 end address
    s[at + kOffEnd] = kEndAddress & 0xFF;
    s[at + kOffEnd + 1] = kEndAddress >> 8;
    const char tag[] = "QTX-K27 built-in image, fwgen";
    std::memset(&s[at + kOffFree], 0, 32);
    std::memcpy(&s[at + kOffFree], tag, sizeof tag - 1);
    std::memcpy(&s[at + kOffSignature], kSignature, sizeof kSignature);
    std::size_t p = at + kOffName;
    std::memcpy(&s[p], kImageName, sizeof kImageName);  // name and its terminating zero
    p += sizeof kImageName;
    s[p++] = 0x02;
    s[p++] = static_cast<std::uint8_t>(0x30 | ((kVersion >> 12) & 0xF));
    s[p++] = static_cast<std::uint8_t>(0x30 | ((kVersion >> 8) & 0xF));
    s[p++] = '.';
    s[p++] = static_cast<std::uint8_t>(0x30 | ((kVersion >> 4) & 0xF));
    s[p++] = static_cast<std::uint8_t>(0x30 | (kVersion & 0xF));
    s[p++] = 0x00;
    fillProgram(s, p);

    // Choose the pad bytes so that, with the header checksum sealed over them, the 16-bit total of
    // the whole address space is the wanted one. Everything else is fixed, so only the pad sum and
    // the four checksum bytes move: search the pad sum, then spread it over the pad.
    std::fill(&s[kPadStart], &s[kEndAddress] + 1, 0);
    put32(s, kHeaderBase + kOffChecksum, 0);
    const std::uint32_t fixedSum = sum32(s, kHeaderBase + 4, kEndAddress);
    const std::uint32_t fixedTotal = total16(s);
    for (std::uint32_t pad = 0; pad <= 255u * kPadLength; ++pad) {
        const std::uint32_t c = fixedSum + pad;
        const std::uint32_t cBytes = (c & 0xFF) + ((c >> 8) & 0xFF) + ((c >> 16) & 0xFF) + (c >> 24);
        if (static_cast<std::uint16_t>(fixedTotal + pad + cBytes) != kWantedTotal)
            continue;
        std::uint32_t rest = pad;
        for (std::size_t a = kPadStart; a <= kEndAddress; ++a) {
            const std::uint32_t v = rest < 255 ? rest : 255;
            s[a] = static_cast<std::uint8_t>(v);
            rest -= v;
        }
        sealHeader(s);
        return total16(s) == kWantedTotal;
    }
    return false;
}

bool writeCpp(const std::string& path, const Space& s)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out)
        return false;
    out << "// Generated by tools/fwgen; do not edit.\n"
           "#include \"device/k27/builtin_firmware.h\"\n\n"
           "namespace k27 {\n"
           "const std::uint8_t kBuiltInFirmware[kBuiltInFirmwareLength] = {\n";
    char cell[8];
    for (std::size_t i = 0; i < kImageLength; ++i) {
        std::snprintf(cell, sizeof cell, "%u,", s[i]);
        out << cell << ((i % 24 == 23) ? "\n" : "");
    }
    out << "\n};\n}  // namespace k27\n";
    return static_cast<bool>(out.flush());
}

bool writeBin(const std::string& path, const Space& s)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(s.data()), kImageLength);
    return static_cast<bool>(out.flush());
}

// Intel HEX, 16-byte data records; the erased loader area is skipped like any programmer would.
bool writeHex(const std::string& path, const Space& s)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out)
        return false;
    char line[64];
    for (std::size_t a = kLoaderArea; a < kImageLength; a += 16) {
        std::uint8_t sum = 16 + (a >> 8) + (a & 0xFF);
        int n = std::snprintf(line, sizeof line, ":10%04X00", static_cast<unsigned>(a));
        for (std::size_t i = 0; i < 16; ++i) {
            n += std::snprintf(line + n, sizeof line - n, "%02X", s[a + i]);
            sum += s[a + i];
        }
        std::snprintf(line + n, sizeof line - n, "%02X\r\n", static_cast<std::uint8_t>(-sum));
        out << line;
    }
    out << ":00000001FF\r\n";
    return static_cast<bool>(out.flush());
}

}  // namespace

int main(int argc, char** argv)
{
    std::string cppPath, hexPath, binPath;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string opt = argv[i];
        if (opt == "--cpp")
            cppPath = argv[i + 1];
        else if (opt == "--hex")
            hexPath = argv[i + 1];
        else if (opt == "--bin")
            binPath = argv[i + 1];
        else {
            std::fprintf(stderr, "fwgen: unknown option %s\n", opt.c_str());
            return 2;
        }
    }
    if (cppPath.empty() && hexPath.empty() && binPath.empty()) {
        std::fprintf(stderr, "usage: fwgen [--cpp file.cpp] [--hex file.hex] [--bin file.bin]\n");
        return 2;
    }
    static Space space;
    if (!buildImage(space)) {
        std::fprintf(stderr, "fwgen: no trim bytes give total %04X\n", kWantedTotal);
        return 1;
    }
    if ((!cppPath.empty() && !writeCpp(cppPath, space)) || (!hexPath.empty() && !writeHex(hexPath, space))
        || (!binPath.empty() && !writeBin(binPath, space))) {
        std::fprintf(stderr, "fwgen: cannot write output\n");
        return 1;
    }
    return 0;
}
