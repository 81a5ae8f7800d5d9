/*
 * Walks a HID report descriptor item by item and derives the top-level usage, the longest report
 * of each type and the report IDs that carry values. Global items update a state that persists,
 * local items last until the next main item, and main items consume both. Field sizes add up per
 * report type and ID, and the lengths are computed only after the walk has ended with balanced
 * collections. Truncated or inconsistent input makes the parse fail.
 */
#include "platform/hid/report_descriptor.h"

#include <algorithm>
#include <array>
#include <map>
#include <set>
#include <vector>

namespace {

// Item types and tags (HID 1.11, 6.2.2).
enum ItemType : std::uint8_t { kMain = 0, kGlobal = 1, kLocal = 2 };
// Tags are unique only within their item type: 0x8 is Input as a main item but Report ID as a
// global one.
enum MainTag : std::uint8_t { kInput = 0x8, kOutput = 0x9, kCollection = 0xA, kFeature = 0xB, kEndCollection = 0xC };
enum GlobalTag : std::uint8_t { kUsagePage = 0x0, kReportSize = 0x7, kReportId = 0x8, kReportCount = 0x9, kPush = 0xA, kPop = 0xB };
enum LocalTag : std::uint8_t { kUsage = 0x0 };
constexpr std::uint8_t kLongItemPrefix = 0xFE;
constexpr std::uint32_t kConstantFlag = 0x01;
constexpr std::uint32_t kVariableFlag = 0x02;
constexpr std::size_t kMaxPushDepth = 32;
// 524280 bits, so that a report's byte count fits in 16 bits before the ID byte is added.
constexpr std::uint64_t kMaxReportBits = 65535ull * 8;

// The state that Push saves and Pop restores as a whole.
struct Globals {
    std::uint32_t usagePage = 0;
    std::uint32_t reportSize = 0;
    std::uint32_t reportCount = 0;
    std::uint32_t reportId = 0;
};

// Used as an index into the per-type arrays, with kTypeCount as their size.
enum ReportType { kInputType, kOutputType, kFeatureType, kTypeCount };

}  // namespace

// Clears caps first. After a false return it may hold the top-level usage, but the lengths and IDs
// are still empty.
bool parseReportDescriptor(std::span<const std::uint8_t> d, HidCaps& caps) {
    caps = HidCaps{};
    Globals globals;
    std::vector<Globals> stack;
    std::uint32_t firstUsage = 0;  // the first local usage since the last main item
    bool haveUsage = false;
    int depth = 0;
    bool haveTopLevel = false;
    bool sawReportId = false;
    bool sawReportWithoutId = false;
    // Bits per report ID, kept separately for each type, because fields of one report may be
    // scattered over the descriptor.
    std::array<std::map<std::uint32_t, std::uint64_t>, kTypeCount> bits;
    std::array<std::set<std::uint8_t>, kTypeCount> valueIds;

    std::size_t pos = 0;
    while (pos < d.size()) {
        const std::uint8_t prefix = d[pos++];
        if (prefix == kLongItemPrefix) {
            // pos never exceeds d.size(), so the subtraction cannot wrap; comparing what is left
            // also avoids overflow in pos + size.
            if (d.size() - pos < 2) return false;
            // A long item has a size byte and a tag byte before its data; all of it is skipped.
            const std::size_t size = d[pos];
            pos += 2;
            if (d.size() - pos < size) return false;
            pos += size;
            continue;
        }
        // Size code 3 means four bytes. For 0x95 0x08 the prefix gives size 1, type 1 (global) and
        // tag 9, so the report count becomes 8.
        const std::size_t size = (prefix & 0x3) == 3 ? 4 : (prefix & 0x3);
        if (d.size() - pos < size) return false;
        std::uint32_t value = 0;
        // Data is little-endian: 0x00 0xFF reads as 0xFF00.
        for (std::size_t i = 0; i < size; ++i) value |= std::uint32_t(d[pos + i]) << (8 * i);
        pos += size;
        const std::uint8_t type = (prefix >> 2) & 0x3;
        const std::uint8_t tag = prefix >> 4;

        if (type == kGlobal) {
            switch (tag) {
                case kUsagePage: globals.usagePage = value; break;
                case kReportSize: globals.reportSize = value; break;
                case kReportCount: globals.reportCount = value; break;
                case kReportId:
                    // IDs must fit in one byte and not be 0. A first ID after fields without one
                    // is refused too, as those reports would have no ID byte.
                    if (value == 0 || value > 0xFF || sawReportWithoutId) return false;
                    globals.reportId = value;
                    sawReportId = true;
                    break;
                case kPush:
                    if (stack.size() >= kMaxPushDepth) return false;
                    stack.push_back(globals);
                    break;
                case kPop:
                    if (stack.empty()) return false;
                    globals = stack.back();
                    stack.pop_back();
                    break;
                default: break;
            }
            continue;
        }
        if (type == kLocal) {
            if (tag == kUsage && !haveUsage) {
                // A 4-byte usage carries its own page in the high half.
                firstUsage = size == 4 ? value : (globals.usagePage << 16) | (value & 0xFFFF);
                haveUsage = true;
            }
            continue;
        }
        if (type != kMain) continue;  // reserved item type: skipped

        switch (tag) {
            case kCollection:
                // Only the first top-level collection names the device; later ones still
                // contribute reports.
                if (depth == 0 && !haveTopLevel) {
                    haveTopLevel = true;
                    caps.usagePage = static_cast<std::uint16_t>(firstUsage >> 16);
                    caps.usage = static_cast<std::uint16_t>(firstUsage & 0xFFFF);
                }
                ++depth;
                break;
            case kEndCollection:
                if (depth == 0) return false;
                --depth;
                break;
            case kInput:
            case kOutput:
            case kFeature: {
                if (depth == 0) return false;
                const ReportType rt = tag == kInput ? kInputType : tag == kOutput ? kOutputType : kFeatureType;
                if (!sawReportId) sawReportWithoutId = true;
                std::uint64_t& total = bits[rt][globals.reportId];
                // The product is formed in 64 bits, and the total is checked after each field, so
                // even the largest 32-bit size and count cannot wrap it.
                total += std::uint64_t(globals.reportSize) * globals.reportCount;
                if (total > kMaxReportBits) return false;
                // Only variable data fields wider than one bit count as values: two 8-bit axes do,
                // three 1-bit buttons do not. Padding and buttons still add to the length above.
                if (!(value & kConstantFlag) && (value & kVariableFlag) && globals.reportSize > 1)
                    valueIds[rt].insert(static_cast<std::uint8_t>(globals.reportId));
                break;
            }
            default:
                break;
        }
        haveUsage = false;  // main items end the local state
    }
    if (depth != 0 || !haveTopLevel) return false;

    auto length = [&](ReportType rt) -> std::uint16_t {
        std::uint64_t longest = 0;
        for (const auto& [id, n] : bits[rt]) longest = std::max(longest, n);
        if (bits[rt].empty()) return 0;
        // Rounds up to whole bytes and adds the ID byte even when no IDs are used;
        // HidrawDevice::open takes it off again. 20 bits give 3 + 1 = 4. The largest total would
        // give 65536 and is clamped to 65535.
        return static_cast<std::uint16_t>(std::min<std::uint64_t>((longest + 7) / 8 + 1, 0xFFFF));
    };
    caps.inputReportByteLength = length(kInputType);
    caps.outputReportByteLength = length(kOutputType);
    caps.featureReportByteLength = length(kFeatureType);
    // The sets make these lists sorted and free of duplicates. A descriptor without report IDs
    // yields the single entry 0 if it has value fields.
    caps.inputReportIds.assign(valueIds[kInputType].begin(), valueIds[kInputType].end());
    caps.outputReportIds.assign(valueIds[kOutputType].begin(), valueIds[kOutputType].end());
    caps.featureReportIds.assign(valueIds[kFeatureType].begin(), valueIds[kFeatureType].end());
    return true;
}
