// The profile manager's editing state: the profile shown, and copies of the five profiles' name
// and bound-program records. The shell fills it from a model's records and writes it back; the
// profile manager window edits a copy of it.
#pragma once

#include "formats/byte_fields.h"

#include <array>
#include <cstddef>
#include <cstring>

inline constexpr std::size_t kBindingProfiles = 5;
inline constexpr std::size_t kBindingNameUnits = 21;  // 20 characters and the terminating zero
inline constexpr std::size_t kBindingPathUnits = 521;  // 520 characters and the terminating zero

struct ProfileBindingBlock {
    LeI32 selectedProfile;  // 0-4
    std::array<Utf16Field<kBindingNameUnits>, kBindingProfiles> profileNames{};
    std::array<Utf16Field<kBindingPathUnits>, kBindingProfiles> programPaths{};
};
static_assert(sizeof(ProfileBindingBlock) == 4 + 5 * 42 + 5 * 1042);
static_assert(offsetof(ProfileBindingBlock, profileNames) == 4);
static_assert(offsetof(ProfileBindingBlock, programPaths) == 214);

// Copies a whole record of field's size from a model's buffer (all units, as stored).
template <std::size_t Units>
void CopyUnitsIn(Utf16Field<Units>& field, const char16_t* units)
{
    for (std::size_t i = 0; i < Units; ++i)
        field.setUnit(i, units[i]);
}

template <std::size_t Units>
void CopyUnitsOut(const Utf16Field<Units>& field, char16_t* units)
{
    for (std::size_t i = 0; i < Units; ++i)
        units[i] = field.unit(i);
}
