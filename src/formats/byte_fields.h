// Field types for records that are stored and sent as byte images: every type is an array of
// bytes (alignment 1, no padding), so a struct made of them has exactly the layout written in its
// declaration, whatever the host. Multi-byte values are little-endian.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

struct LeU16 {
    std::array<std::uint8_t, 2> raw{};

    constexpr std::uint16_t get() const { return static_cast<std::uint16_t>(raw[0] | raw[1] << 8); }
    constexpr void set(std::uint16_t v)
    {
        raw[0] = static_cast<std::uint8_t>(v);
        raw[1] = static_cast<std::uint8_t>(v >> 8);
    }
};

struct LeU32 {
    std::array<std::uint8_t, 4> raw{};

    constexpr std::uint32_t get() const
    {
        return static_cast<std::uint32_t>(raw[0]) | static_cast<std::uint32_t>(raw[1]) << 8
            | static_cast<std::uint32_t>(raw[2]) << 16 | static_cast<std::uint32_t>(raw[3]) << 24;
    }
    constexpr void set(std::uint32_t v)
    {
        for (std::size_t i = 0; i < raw.size(); ++i)
            raw[i] = static_cast<std::uint8_t>(v >> (8 * i));
    }
};

struct LeI32 {
    LeU32 bits;

    constexpr std::int32_t get() const { return static_cast<std::int32_t>(bits.get()); }
    constexpr void set(std::int32_t v) { bits.set(static_cast<std::uint32_t>(v)); }
};

// A fixed-length UTF-16LE text of Units code units. Reading stops at the first zero unit; a text
// is stored cut to Units - 1 units so that the last unit is always the terminating zero, and the
// units after the text are zero.
template <std::size_t Units>
struct Utf16Field {
    std::array<std::uint8_t, Units * 2> raw{};

    static constexpr std::size_t kUnits = Units;

    constexpr char16_t unit(std::size_t i) const
    {
        return static_cast<char16_t>(raw[2 * i] | raw[2 * i + 1] << 8);
    }
    constexpr void setUnit(std::size_t i, char16_t u)
    {
        raw[2 * i] = static_cast<std::uint8_t>(u);
        raw[2 * i + 1] = static_cast<std::uint8_t>(u >> 8);
    }
    std::u16string text() const
    {
        std::u16string s;
        for (std::size_t i = 0; i < Units && unit(i) != 0; ++i)
            s.push_back(unit(i));
        return s;
    }
    bool empty() const { return unit(0) == 0; }
    // Stores at most maxUnits (and never more than Units - 1) units of text, the rest zero.
    void setText(std::u16string_view s, std::size_t maxUnits = Units - 1)
    {
        raw.fill(0);
        const std::size_t n = std::min({s.size(), maxUnits, Units - 1});
        for (std::size_t i = 0; i < n; ++i)
            setUnit(i, s[i]);
    }
};

// The object representation of a byte-image record.
template <typename Record>
std::span<const std::uint8_t, sizeof(Record)> BytesOf(const Record& record)
{
    static_assert(std::is_trivially_copyable_v<Record> && alignof(Record) == 1);
    return std::span<const std::uint8_t, sizeof(Record)>(
        reinterpret_cast<const std::uint8_t*>(&record), sizeof(Record));
}

template <typename Record>
std::span<std::uint8_t, sizeof(Record)> BytesOf(Record& record)
{
    static_assert(std::is_trivially_copyable_v<Record> && alignof(Record) == 1);
    return std::span<std::uint8_t, sizeof(Record)>(reinterpret_cast<std::uint8_t*>(&record),
                                                   sizeof(Record));
}

// Fills a record from exactly sizeof(Record) bytes; false (record unchanged) for any other size.
template <typename Record>
bool RecordFromBytes(Record& record, std::span<const std::uint8_t> bytes)
{
    static_assert(std::is_trivially_copyable_v<Record> && alignof(Record) == 1);
    if (bytes.size() != sizeof(Record))
        return false;
    std::memcpy(&record, bytes.data(), sizeof(Record));
    return true;
}

template <typename Record>
bool SameBytes(const Record& a, const Record& b)
{
    return std::memcmp(&a, &b, sizeof(Record)) == 0;
}
