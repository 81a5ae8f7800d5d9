// Report-descriptor parser: golden descriptor/caps pairs and a table of malformed descriptors.
#include "platform/hid/report_descriptor.h"

#include "sim_reports.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string dataDir() {
    const char* source = std::getenv("QTX_SOURCE_DIR");
    return std::string(source ? source : ".") + "/tests/hid/descriptors/";
}

// Hexadecimal byte pairs; '#' starts a comment that runs to the end of the line.
std::vector<std::uint8_t> parseHex(const std::string& text) {
    std::vector<std::uint8_t> out;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        line = line.substr(0, line.find('#'));
        std::istringstream words(line);
        std::string word;
        while (words >> word) out.push_back(static_cast<std::uint8_t>(std::stoul(word, nullptr, 16)));
    }
    return out;
}

std::string readFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string ids(const std::vector<std::uint8_t>& list) {
    std::string out;
    for (auto id : list) out += " " + std::to_string(id);
    return out;
}

std::string describe(const HidCaps& caps) {
    char head[128];
    std::snprintf(head, sizeof head, "usagePage 0x%04X\nusage 0x%04X\ninput %u\noutput %u\nfeature %u\n",
                  caps.usagePage, caps.usage, caps.inputReportByteLength, caps.outputReportByteLength,
                  caps.featureReportByteLength);
    return head + ("inputIds" + ids(caps.inputReportIds)) + "\noutputIds" + ids(caps.outputReportIds) +
           "\nfeatureIds" + ids(caps.featureReportIds) + "\n";
}

}  // namespace

class GoldenDescriptor : public testing::TestWithParam<const char*> {};

TEST_P(GoldenDescriptor, ParsesToTheExpectedCaps) {
    const std::string name = GetParam();
    std::vector<std::uint8_t> descriptor;
    if (name == "k27_vendor")
        descriptor = qtxsim::simReportDescriptor();
    else
        descriptor = parseHex(readFile(dataDir() + name + ".desc"));
    ASSERT_FALSE(descriptor.empty());
    HidCaps caps;
    ASSERT_TRUE(parseReportDescriptor(descriptor, caps));
    EXPECT_EQ(describe(caps), readFile(dataDir() + name + ".caps"));

    // Every shorter prefix is parsed without reading past its end (the sanitizer build checks the
    // reads). With one top-level collection, every prefix cuts it open and must be refused.
    const bool oneCollection = name != "keyboard_multi_id";
    for (std::size_t n = 0; n < descriptor.size(); ++n) {
        std::vector<std::uint8_t> prefix(descriptor.begin(), descriptor.begin() + n);
        HidCaps partial;
        const bool parsed = parseReportDescriptor(prefix, partial);
        if (oneCollection) {
            EXPECT_FALSE(parsed) << "prefix of " << n << " bytes";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Descriptors, GoldenDescriptor,
                         testing::Values("boot_keyboard", "boot_mouse", "keyboard_multi_id", "k27_vendor"));

TEST(ReportDescriptor, RefusesMalformedDescriptors) {
    struct Case {
        const char* what;
        const char* hex;
    };
    const Case cases[] = {
        {"empty", ""},
        {"item data past the end", "05 01 09 02 A1 01 26 FF"},
        {"4-byte item cut short", "05 01 09 02 A1 01 27 FF FF"},
        {"long item past the end", "05 01 09 02 A1 01 FE 10 00 01 02 C0"},
        {"end collection without collection", "05 01 09 02 C0"},
        {"collection never closed", "05 01 09 02 A1 01 75 08 95 01 81 02"},
        {"no collection at all", "05 01 09 02 75 08 95 01"},
        {"input outside a collection", "05 01 09 02 75 08 95 01 81 02 A1 01 C0"},
        {"report ID 0", "05 01 09 02 A1 01 85 00 75 08 95 01 81 02 C0"},
        {"report ID after unnumbered reports", "05 01 09 02 A1 01 75 08 95 01 81 02 85 01 81 02 C0"},
        {"pop without push", "05 01 09 02 A1 01 B4 C0"},
        {"report longer than 65535 bytes",
         "05 01 09 02 A1 01 77 00 00 01 00 97 00 01 00 00 81 02 C0"},
    };
    for (const Case& c : cases) {
        HidCaps caps;
        EXPECT_FALSE(parseReportDescriptor(parseHex(c.hex), caps)) << c.what;
    }
}

TEST(ReportDescriptor, ReadsUsagesAndSizesTheWayWindowsCountsThem) {
    // A 4-byte usage carries its own page; push and pop restore the report size; two reports of one
    // type and ID add up; a descriptor without IDs still counts the ID byte.
    const auto descriptor = parseHex(
        "0B 01 00 0C 00 A1 01 75 08 95 03 A4 75 10 95 01 81 02 B4 81 02 91 03 C0");
    HidCaps caps;
    ASSERT_TRUE(parseReportDescriptor(descriptor, caps));
    EXPECT_EQ(caps.usagePage, 0x000C);
    EXPECT_EQ(caps.usage, 0x0001);
    EXPECT_EQ(caps.inputReportByteLength, 2 + 3 + 1);
    EXPECT_EQ(caps.outputReportByteLength, 3 + 1);
    EXPECT_EQ(caps.inputReportIds, std::vector<std::uint8_t>{0});
    EXPECT_TRUE(caps.outputReportIds.empty());  // constant: padding, not a value
}
