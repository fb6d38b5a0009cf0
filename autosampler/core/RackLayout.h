// The two sample racks as the vial map sees them: how many vial positions each has along the X and the Y
// axis, and the vial numbers that follow from that (rack 1 from 1, rack 2 on from there, the reagents
// 901 to 903).
#pragma once

#include <QPoint>

#include <array>
#include <climits>
#include <cstdint>

enum TRackConfig : std::uint8_t
{
    rcHorizontal,
    rcVertical,
};

struct TRackDefine
{
    QPoint Start;
    QPoint Ende;
    std::int32_t NumX = 0;
    std::int32_t NumY = 0;
    std::int32_t Delta = 0;
    std::int32_t Size = 0;
};

struct TVialRanges
{
    std::int32_t FirstVial1 = 0;
    std::int32_t LastVial1 = 0;
    std::int32_t FirstVial2 = 0;
    std::int32_t LastVial2 = 0;
    std::int32_t FirstReag = 0;
    std::int32_t LastReag = 0;
};

inline constexpr std::int32_t DefaultRackNumX = 12;
inline constexpr std::int32_t DefaultRackNumY = 5;

// Vials in a rack; a count that does not fit (two 16-bit counts multiplied) is held at the largest number.
inline std::int32_t RackVialCount(const TRackDefine& rack)
{
    if (rack.NumX <= 0 || rack.NumY <= 0)
        return 0;
    const std::int64_t count = std::int64_t(rack.NumX) * rack.NumY;
    return count > INT32_MAX / 2 ? INT32_MAX / 2 : std::int32_t(count);
}

inline TVialRanges VialRanges(const std::array<TRackDefine, 2>& racks)
{
    TVialRanges ranges;
    ranges.FirstVial1 = 1;
    ranges.LastVial1 = RackVialCount(racks[0]);
    ranges.FirstVial2 = ranges.LastVial1 + 1;
    ranges.LastVial2 = RackVialCount(racks[1]) + ranges.LastVial1;
    ranges.FirstReag = 901;
    ranges.LastReag = 903;
    return ranges;
}
