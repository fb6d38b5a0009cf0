// The two sample racks as the vial map sees them: how many vial positions each has along the X and the Y
// axis, and the vial numbers that follow from that (rack 1 from 1, rack 2 on from there, the reagents
// 901 to 903).
#pragma once

#include <QPoint>

#include <array>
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

inline TVialRanges VialRanges(const std::array<TRackDefine, 2>& racks)
{
    TVialRanges ranges;
    ranges.FirstVial1 = 1;
    ranges.LastVial1 = racks[0].NumX * racks[0].NumY;
    ranges.FirstVial2 = ranges.LastVial1 + 1;
    ranges.LastVial2 = racks[1].NumX * racks[1].NumY + ranges.LastVial1;
    ranges.FirstReag = 901;
    ranges.LastReag = 903;
    return ranges;
}
