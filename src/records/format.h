// Numbers of the two data file formats, shared by the reader, the conversion and the writer.
#pragma once

#include <cstddef>
#include <cstdint>

namespace mivlo {

// "RESUM" and 0x90, the letter E-acute in code page 437.
inline constexpr std::uint8_t kSignature[6] = {0x52, 0x45, 0x53, 0x55, 0x4D, 0x90};
inline constexpr std::uint8_t kMarker = 0x1A;
inline constexpr std::uint8_t kVersionChar = 0x32;  // '2'
inline constexpr std::uint8_t kBlank = 0x20;

// Slot 0 stages every record read; slots 1 to 9 hold a section's entries.
inline constexpr int kSlots = 10;
inline constexpr int kKeyLength = 10;

inline constexpr std::size_t kV1HeaderSize = 6 + 1 + 6 + 6 * 2 + 4 * 9 * 2 + 6 * 2;  // 109
inline constexpr std::size_t kV1GeneralSize =
    4 + 4 + 3 * 2 + (41 + 46 + 46 + 21 + 3 + 6 + 5) + 2 * 2;
inline constexpr std::size_t kV2HeaderSize = 8 + 6 + 11 * 2 + 4 * 9 * 2 + 6 * 2;  // 120
inline constexpr std::size_t kV2GeneralSize = 20 + 172 + 2 + 3 * 51 + 1;          // 348

inline constexpr std::size_t kObjectiveSize = 3 * 66 + 11 + 1;                       // 210
inline constexpr std::size_t kHighSchoolSize = 2 + 46 + 21 + 3 + 2 + 11 + 1;         // 86
inline constexpr std::size_t kCollegeSize = 2 + 46 + 21 + 3 + 5 + 36 + 36 + 11 + 1;  // 161
inline constexpr std::size_t kMilitaryV1Size = 2 + 26 + 4 + 36 + 41 + 5 + 11 + 1;    // 126
inline constexpr std::size_t kMilitaryV2Size = kMilitaryV1Size + 1;                  // 127
inline constexpr std::size_t kEmployerSize =
    4 + 2 + 4 + 41 + 46 + 46 + 21 + 3 + 6 + 5 + 36 + 36 + 5 * 66 + 11 + 1;  // 592
inline constexpr std::size_t kReferenceSize =
    4 + 2 + 3 * 36 + 2 * 46 + 21 + 3 + 6 + 5 + 36 + 11 + 1 + 1;  // 290

inline constexpr std::size_t kV1PrefixSize = kV1HeaderSize + kV1GeneralSize;  // 295
inline constexpr std::size_t kV2PrefixSize = kV2HeaderSize + kV2GeneralSize;  // 468
// One record of each section in the version-2 file.
inline constexpr std::size_t kV2RecordRow = kObjectiveSize + kHighSchoolSize + kCollegeSize +
                                            kMilitaryV2Size + kEmployerSize + kReferenceSize;
inline constexpr std::size_t kV2MaxSize = kV2PrefixSize + (kSlots - 1) * kV2RecordRow;

static_assert(kV1HeaderSize == 109 && kV1GeneralSize == 186 && kV1PrefixSize == 295);
static_assert(kV2HeaderSize == 120 && kV2GeneralSize == 348 && kV2PrefixSize == 468);
static_assert(kObjectiveSize == 210 && kHighSchoolSize == 86 && kCollegeSize == 161);
static_assert(kMilitaryV1Size == 126 && kMilitaryV2Size == 127);
static_assert(kEmployerSize == 592 && kReferenceSize == 290);
static_assert(kV2RecordRow == 1466 && kV2MaxSize == 13662);

}  // namespace mivlo
