// HID report-descriptor parser: what Windows reports as HIDP_CAPS (usage page and usage of the
// top-level collection, report byte lengths with the report ID byte) plus the report IDs that carry
// value fields, per report type. Plain C++, no Qt: the simulator, tools and fuzzers use it too.
//
// The lengths count the longest report of each type plus one byte for the report ID (also when
// the descriptor uses no IDs, as Windows does); a type without reports has length 0. The usage page
// and usage are those of the first top-level collection; lengths and IDs cover the whole
// descriptor (one hidraw node per interface). A value field is a data, variable main item wider
// than one bit (buttons, arrays and padding are not values); the IDs are sorted, 0 meaning "no
// report ID".
//
// A malformed descriptor is refused (false, `caps` unspecified): an item that runs past the end,
// unbalanced collections, a data item outside any collection, report ID 0 or an ID introduced
// after reports without one, a pop without push, a report longer than 65535 bytes, or no
// top-level collection at all. The parser never reads past the end of the buffer.
#pragma once

#include "platform/hid/hid_device.h"

#include <cstdint>
#include <span>

bool parseReportDescriptor(std::span<const std::uint8_t> descriptor, HidCaps& caps);
