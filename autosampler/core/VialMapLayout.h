// Where the vial map puts the racks and their vials, and what a click on the map selects. Plain
// arithmetic on pixel rectangles, so the window only paints and forwards clicks.
#pragma once

#include "autosampler/core/RackLayout.h"

#include <QList>
#include <QRect>
#include <QString>

#include <array>
#include <cstdint>

// The positions the teach dialog edits.
enum TPosType : std::uint8_t
{
    ptStart1,
    ptEnd1,
    ptStart2,
    ptEnd2,
    ptWP,
    ptIP,
    ptReagentStart,
    ptReagentEnd,
    ptNeedleService,
};

// What a vial is in its rack: the red start and end vials open the teach dialog.
enum class TVialRole : std::uint8_t
{
    Ordinary,
    Start1,
    End1,
    Start2,
    End2,
};

struct TVialCircle
{
    std::int32_t Number = 0;
    QRect Rect; // in the rack's own coordinates
    TVialRole Role = TVialRole::Ordinary;

    bool Red() const { return Role != TVialRole::Ordinary; }
};

// The rack panels on the tray, in the tray's coordinates.
struct TRackPlacement
{
    std::array<QRect, 2> Racks;
    bool Rack2Visible = true;
};

inline constexpr QRect ReagentRackRect{68, 22, 413, 65};
inline constexpr QRect DefaultRack1Rect{16, 104, 200, 509};
inline constexpr QRect DefaultRack2Rect{216, 104, 200, 509};
inline constexpr std::int32_t WashPortTag = 998;
inline constexpr std::int32_t InjectionPortTag = 999;
inline constexpr std::int32_t ServiceStationTag = 33281;

// One rack only: rack 1 moves to left 72 and becomes 300 wide, keeping its top and height; otherwise both
// racks are placed side by side (horizontal) or rack 1 below rack 2 (vertical).
TRackPlacement PlaceRacks(std::int32_t numRacks, TRackConfig config, const TRackPlacement& current);

// The vials of one rack drawn into a panel of `size`: rack index 0 fills from the bottom, index 1 from the
// top; numbers run on from `firstNumber` - 1. A rack with no positions along an axis, or one whose vials
// would be smaller than a pixel, has no vials.
QList<TVialCircle> RackVials(int rackIndex, QSize size, const TRackDefine& rack, std::int32_t numberOffset);

// The things on the map a click can hit.
enum class TMapTarget : std::uint8_t
{
    None,
    Vial, // with its role
    WashPort,
    InjectionPort,
    ServiceStation,
};

enum class TMapButton : std::uint8_t
{
    Left,
    Right,
    Middle,
};

// What a mouse-down does.
struct TMapClick
{
    bool OpensTeach = false;
    QString Caption; // of the teach dialog
    TPosType PosType = ptStart1;
    bool ReadFirst = false;
    bool SetsVialPos = false;   // FVialPos := the hit's tag
    bool RefreshesGoto = false; // the popup's first item := "Goto Vial-" + FVialPos
    bool OpensPopup = false;
};

TMapClick MapClick(TMapTarget target, TVialRole role, TMapButton button);
QString GotoVialCaption(std::int32_t vialPos);
