// Types shared by the report page, its instrument sections and the print preview window.
// Every length on the page is in 0.1 mm, x to the right and y downwards from the paper's top-left corner.
#pragma once

// Which test protocol the report draws; the window that opens the report chooses it.
enum TActiveInstrument
{
    aiK7290 = 0,
    aiK2040 = 1,
    aiK6040 = 2
};

enum TVAlign
{
    vaTop = 0,
    vaCenter = 1,
    VaBottom = 2
};

// Horizontal alignment, with the values the instrument tools have always used.
enum TAlignment
{
    taLeftJustify = 0,
    taRightJustify = 1,
    taCenter = 2
};

// Height of a section's title bar and the gap between the bar and the section's frame.
inline constexpr int SECTIONHEADERHEIGHT = 50;
inline constexpr int SECTIONHEADERGAP = 8;

// A rectangle by its four edges. Right and Bottom are edges, so Width() is Right - Left.
struct TPageRect
{
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;

    int Width() const { return Right - Left; }
    int Height() const { return Bottom - Top; }
    bool operator==(const TPageRect&) const = default;
};
