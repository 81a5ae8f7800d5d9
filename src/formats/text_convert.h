// Conversion between the UTF-16 texts of records and tables and the UTF-8 of files and Qt-free
// callers. Ill-formed input becomes U+FFFD; nothing is dropped silently.
#pragma once

#include <string>
#include <string_view>

std::u16string Utf8ToUtf16(std::string_view utf8);
std::string Utf16ToUtf8(std::u16string_view utf16);
