/*
 * Works out where the rack panels sit on the tray, lays out the square vial cells of one rack
 * inside its panel, and turns a mouse-down on the map into flags the window acts on. PlaceRacks
 * gives panel rectangles and RackVials takes a panel's size with the rack's counts, so the two
 * share nothing but the caller's order. MapClick keeps no state. When a click has SetsVialPos, the
 * window stores the hit's number, and GotoVialCaption builds the popup caption from it.
 */
#include "autosampler/core/VialMapLayout.h"

#include "util/NumberFormat.h"

#include <algorithm>

namespace {

// Divides in double and rounds half to even, so 5/2 gives 2 and 7/2 gives 4. Callers pass only
// positive denominators, because RackVials returns before this point when a count is zero or
// negative.
std::int32_t RoundedRatio(std::int64_t numerator, std::int64_t denominator)
{
    return static_cast<std::int32_t>(RoundHalfEven(double(numerator) / double(denominator)));
}

// Only the first and the last index in fill order are red. With a single vial, index 0 is both
// first and last, and the first test wins, so that vial becomes a start vial. Any rack index other
// than 0 gives the rack-2 roles.
TVialRole RoleOf(int rackIndex, std::int32_t index, std::int32_t count)
{
    const bool first = index == 0;
    const bool last = index == count - 1;
    if (rackIndex == 0)
        return first ? TVialRole::Start1 : last ? TVialRole::End1 : TVialRole::Ordinary;
    return first ? TVialRole::Start2 : last ? TVialRole::End2 : TVialRole::Ordinary;
}

} // namespace

TRackPlacement PlaceRacks(std::int32_t numRacks, TRackConfig config, const TRackPlacement& current)
{
    TRackPlacement placement = current;
    // Only exactly 1 hides rack 2; 0 or 3 take the two-rack branch. Rack 2 keeps its current
    // rectangle while hidden.
    if (numRacks == 1) {
        placement.Rack2Visible = false;
        placement.Racks[0] = QRect(72, current.Racks[0].top(), 300, current.Racks[0].height());
        return placement;
    }
    placement.Rack2Visible = true;
    if (config == rcHorizontal) {
        placement.Racks = {DefaultRack1Rect, DefaultRack2Rect};
    } else {
        // Both panels are 400 by 254. Rack 1 sits at y 359, under rack 2 at y 104.
        placement.Racks = {QRect(16, 359, 400, 254), QRect(16, 104, 400, 254)};
    }
    return placement;
}

QList<TVialCircle> RackVials(int rackIndex, QSize size, const TRackDefine& rack, std::int32_t numberOffset)
{
    QList<TVialCircle> vials;
    // Widened so that nx * q and nx * ny cannot overflow 32 bits.
    const std::int64_t nx = rack.NumX;
    const std::int64_t ny = rack.NumY;
    if (nx <= 0 || ny <= 0)
        return vials;
    const std::int64_t h = size.height();
    const std::int64_t w = size.width();
    // The cell side is the smaller of the two fits, each with a 20 px margin. For a 200x509 panel
    // with NumX 10 and NumY 4: (509-20)/10 = 48.9 rounds to 49 and 180/4 = 45, so q = 45.
    const std::int32_t q = std::min(RoundedRatio(h - 20, nx), RoundedRatio(w - 20, ny));
    // Rows run along X (one per X position), columns along Y.
    if (q < 1)
        return vials;
    // The space left after the cells, less 5, is shared out per cell. In the example, gy =
    // (509-5-450)/10 = 5.4, which rounds to 5, and gx = (200-5-180)/4 = 3.75, which rounds to 4.
    const std::int32_t gy = RoundedRatio(h - 5 - nx * q, nx);
    const std::int32_t gx = RoundedRatio(w - 5 - ny * q, ny);
    const std::int32_t count = static_cast<std::int32_t>(nx * ny);
    vials.reserve(count);
    std::int32_t index = 0;
    for (std::int64_t row = 0; row < nx; ++row) {
        // Rack 0 stacks its rows upward from the bottom edge. In the example, row 0 starts at
        // 509-5-45 = 459 and row 1 at 409. Rack 1 stacks downward from gy.
        const std::int64_t top = rackIndex == 0 ? h - gy - q - row * (q + gy) : gy + row * (q + gy);
        for (std::int64_t column = 0; column < ny; ++column, ++index) {
            TVialCircle vial;
            vial.Number = numberOffset + index + 1;
            vial.Rect = QRect(int(gx + column * (q + gx)), int(top), q, q);
            // The index runs across all rows, so each rack has exactly one start vial and one end
            // vial.
            vial.Role = RoleOf(rackIndex, index, count);
            vials.append(vial);
        }
    }
    return vials;
}

TMapClick MapClick(TMapTarget target, TVialRole role, TMapButton button)
{
    TMapClick click;
    if (target == TMapTarget::None)
        return click;
    const bool left = button == TMapButton::Left;
    const auto teach = [&click](const char* caption, TPosType type, bool readFirst) {
        click.OpensTeach = true;
        click.Caption = QString::fromLatin1(caption);
        click.PosType = type;
        click.ReadFirst = readFirst;
    };
    switch (target) {
    case TMapTarget::Vial:
        // This is set before the left-button branch, so a left click never opens the popup.
        click.OpensPopup = button == TMapButton::Right;
        if (left) {
            switch (role) {
            case TVialRole::Start1:
                teach("Rack-1: Start Position", ptStart1, false);
                break;
            case TVialRole::End1:
                teach("Rack-1: End Position", ptEnd1, false);
                break;
            case TVialRole::Start2:
                teach("Rack-2: Start Position", ptStart2, false);
                break;
            case TVialRole::End2:
                teach("Rack-2: End Position", ptEnd2, false);
                break;
            case TVialRole::Ordinary:
                click.RefreshesGoto = true;
                break;
            }
            // A left click returns without SetsVialPos, so it never changes the stored vial
            // number.
            return click;
        }
        // An ordinary vial takes the number only from the right button.
        click.SetsVialPos = role != TVialRole::Ordinary || button == TMapButton::Right;
        click.RefreshesGoto = true;
        return click;
    case TMapTarget::WashPort:
    case TMapTarget::InjectionPort:
    case TMapTarget::ServiceStation:
        if (left) {
            if (target == TMapTarget::WashPort)
                teach("Wash Port Position", ptWP, true);
            else if (target == TMapTarget::InjectionPort)
                teach("Injection Port Position", ptIP, true);
            else
                teach("Needle Service Station", ptNeedleService, false);
            return click;
        }
        // Any non-left button on a port, the middle one included, takes the port's number.
        click.SetsVialPos = true;
        click.RefreshesGoto = true;
        return click;
    // Already returned at the top; listed so the switch covers every value.
    case TMapTarget::None:
        break;
    }
    return click;
}

QString GotoVialCaption(std::int32_t vialPos)
{
    return QStringLiteral("Goto Vial-") + QString::number(vialPos);
}
