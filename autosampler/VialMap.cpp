/*
 * Draws the autosampler tray as a fixed-size widget and turns presses, hovers and tooltip requests
 * into hits on vials and ports. The tray shows the reagent rack, one or two vial racks, the needle
 * arm and three red port circles. All items share one index: rack 1's vials first, then rack 2's,
 * then the ports. Item, HitAt and the accessibility interfaces all use that index. ShowRacks
 * replaces the vials and drops the item interfaces that were registered for the old index. child
 * creates new ones when assistive technology asks for them, and caches their ids in
 * FAccessibleIds.
 */
#include "autosampler/VialMap.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

namespace {

const QColor RackGrey(0xD2, 0xD2, 0xD2);
const QColor Silver(0xC0, 0xC0, 0xC0);
const QColor LabelGrey(0x4D, 0x4D, 0x4D);
const QColor Maroon(0x80, 0x00, 0x00);

// A fixed port. Its Rect is in map coordinates, unlike vial rects, which are relative to their
// rack.
struct TPort
{
    TMapTarget Target;
    std::int32_t Tag;
    QRect Rect; // the red circle
    const char* Hint;
    const char* Caption;
};

// Order matters: these follow the vials in the item index, and paintEvent captions every entry but
// the first, because the wash port's caption goes under its ring.
const std::array<TPort, 3> Ports{{
    {TMapTarget::WashPort, WashPortTag, QRect(475, 112, 20, 20), "Setup: Wash Port", "Wash Port"},
    {TMapTarget::InjectionPort, InjectionPortTag, QRect(475, 580, 20, 20), "Setup: Injection Port",
     "Injection Port"},
    {TMapTarget::ServiceStation, ServiceStationTag, QRect(409, 619, 20, 20), "Initialize all Axis to Home",
     "Needle Service Station"},
}};
const QRect WashPortRing(470, 107, 30, 30);
const QRect PictureRect(422, 164, 132, 449);

// A maroon label box 6 pixels wider and 2 pixels taller than the text, centred on the point's x
// with its top edge at the point's y.
void DrawCaption(QPainter& painter, const QString& text, QPoint centreTop)
{
    const QFontMetrics metrics(painter.font());
    QRect box(0, 0, metrics.horizontalAdvance(text) + 6, metrics.height() + 2);
    box.moveCenter(QPoint(centreTop.x(), centreTop.y() + box.height() / 2));
    painter.fillRect(box, Maroon);
    painter.setPen(Qt::white);
    painter.drawText(box, Qt::AlignCenter, text);
}

} // namespace

// One vial or port as assistive technology sees it; it looks its item up in the map each time, so a
// redraw never leaves it pointing at a freed vial.
class TVialMapItemAccessible : public QAccessibleInterface
{
public:
    TVialMapItemAccessible(TVialMap* map, int index) : FMap(map), FIndex(index) {}

    // The index is checked against the map's current item count, so an interface left over after
    // the racks shrink reports invalid instead of reading past the end. The QPointer turns null
    // when the map is destroyed.
    bool isValid() const override { return FMap && FIndex < FMap->ItemCount(); }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return FMap ? FMap->window()->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(FMap); }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* focusChild() const override { return nullptr; }
    QString text(QAccessible::Text t) const override
    {
        if (!isValid())
            return {};
        const TMapHit item = FMap->Item(FIndex);
        if (t == QAccessible::Name)
            return item.Hint;
        // Vials whose role is not Ordinary are described as red.
        if (t == QAccessible::Description && item.Target == TMapTarget::Vial &&
            item.Role != TVialRole::Ordinary)
            return QStringLiteral("red");
        return {};
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override
    {
        if (!isValid())
            return {};
        const QRect local = FMap->Item(FIndex).Rect;
        // Item rects are local to the map; assistive technology expects screen coordinates.
        return QRect(FMap->mapToGlobal(local.topLeft()), local.size());
    }
    QAccessible::Role role() const override { return QAccessible::Button; }
    QAccessible::State state() const override
    {
        QAccessible::State state;
        state.invisible = !isValid() || !FMap->isVisible();
        return state;
    }

private:
    QPointer<TVialMap> FMap;
    int FIndex;
};

class TVialMapAccessible : public QAccessibleWidget
{
public:
    explicit TVialMapAccessible(TVialMap* map) : QAccessibleWidget(map, QAccessible::Graphic) {}

    TVialMap* Map() const { return static_cast<TVialMap*>(widget()); }
    int childCount() const override { return Map()->ItemCount(); }
    QAccessibleInterface* child(int index) const override
    {
        TVialMap* map = Map();
        if (index < 0 || index >= map->ItemCount())
            return nullptr;
        // Ids are created lazily, one per index. The cache grows with zeros meaning "none yet",
        // and each entry is registered once until DropAccessibleChildren clears the cache.
        auto& ids = map->FAccessibleIds;
        if (ids.size() < std::size_t(map->ItemCount()))
            ids.resize(std::size_t(map->ItemCount()), 0);
        if (ids[std::size_t(index)] == 0)
            ids[std::size_t(index)] =
                QAccessible::registerAccessibleInterface(new TVialMapItemAccessible(map, index));
        return QAccessible::accessibleInterface(ids[std::size_t(index)]);
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        const auto& ids = Map()->FAccessibleIds;
        // Looks the child up by its registered id in a linear scan; an unregistered child gives
        // -1.
        const QAccessible::Id id = QAccessible::uniqueId(const_cast<QAccessibleInterface*>(child));
        for (std::size_t i = 0; i < ids.size(); ++i) {
            if (ids[i] == id)
                return int(i);
        }
        return -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override
    {
        // Returns the first item in index order whose rect holds the point.
        const QPoint local = Map()->mapFromGlobal(QPoint(x, y));
        for (int i = 0; i < Map()->ItemCount(); ++i) {
            if (Map()->Item(i).Rect.contains(local))
                return child(i);
        }
        return nullptr;
    }
};

namespace {

QAccessibleInterface* VialMapAccessible(const QString& className, QObject* object)
{
    // Only TVialMap widgets get this interface; returning nullptr lets Qt try its other factories.
    if (className == QLatin1String("TVialMap") && object && object->isWidgetType())
        return new TVialMapAccessible(static_cast<TVialMap*>(object));
    return nullptr;
}

} // namespace

TVialMap::TVialMap(QWidget* parent) : QWidget(parent)
{
    // The static is initialised once per process, so the factory is installed once however many
    // maps are created.
    static const bool installed = [] {
        QAccessible::installFactory(VialMapAccessible);
        return true;
    }();
    Q_UNUSED(installed);
    setObjectName(QStringLiteral("Panel1"));
    setAccessibleName(QStringLiteral("Tray"));
    setFixedSize(MapSize);
    setMouseTracking(true);
    // Default rack rects until the first ShowRacks supplies a placement.
    FPlacement.Racks = {DefaultRack1Rect, DefaultRack2Rect};
}

TVialMap::~TVialMap()
{
    // Deletes every item interface this map registered.
    DropAccessibleChildren();
}

void TVialMap::DropAccessibleChildren()
{
    for (const unsigned id : FAccessibleIds) {
        if (id != 0)
            QAccessible::deleteAccessibleInterface(id);
    }
    FAccessibleIds.clear();
}

void TVialMap::ShowRacks(const TRackPlacement& placement, const QList<TVialCircle>& rack1,
                         const QList<TVialCircle>& rack2)
{
    // Cached interfaces are tied to indexes, which now name different items, so they are deleted
    // before the vials change. The reorder event makes assistive technology fetch the children
    // again.
    DropAccessibleChildren();
    FPlacement = placement;
    FVials = {rack1, rack2};
    QAccessibleEvent reorder(this, QAccessible::ObjectReorder);
    QAccessible::updateAccessibility(&reorder);
    update();
}

void TVialMap::ClearRacks()
{
    // Keeps the current placement and empties both racks, leaving the ports.
    ShowRacks(FPlacement, {}, {});
}

int TVialMap::ItemCount() const
{
    // For example, 40 vials in rack 1 and none in rack 2 give 40 + 0 + 3 = 43 items.
    return int(FVials[0].size() + FVials[1].size() + qsizetype(Ports.size()));
}

// Walks the racks, subtracting each rack's count. Example with 40 and 0 vials: index 41 fails rack
// 1 and becomes 1, fails the empty rack 2, and picks Ports[1], the injection port. An index out of
// range gives a default-constructed hit.
TMapHit TVialMap::Item(int index) const
{
    TMapHit hit;
    for (int rack = 0; rack < 2; ++rack) {
        if (index < FVials[rack].size()) {
            const TVialCircle& vial = FVials[rack][index];
            hit.Target = TMapTarget::Vial;
            hit.Role = vial.Role;
            hit.Tag = vial.Number;
            hit.Hint = QStringLiteral("Vial-") + QString::number(vial.Number);
            // Vial rects are relative to their rack, so they are shifted by the rack's top-left.
            hit.Rect = vial.Rect.translated(FPlacement.Racks[rack].topLeft());
            return hit;
        }
        index -= int(FVials[rack].size());
    }
    if (index < 0 || index >= int(Ports.size()))
        return hit;
    const TPort& port = Ports[std::size_t(index)];
    hit.Target = port.Target;
    hit.Tag = port.Tag;
    hit.Hint = QString::fromLatin1(port.Hint);
    hit.Rect = port.Rect;
    return hit;
}

TMapHit TVialMap::HitAt(QPoint pos) const
{
    // Rack 2's vials lie above rack 1's where the panels overlap; the ports lie on no rack.
    for (int i = ItemCount() - 1; i >= 0; --i) {
        const TMapHit hit = Item(i);
        if (hit.Rect.contains(pos))
            return hit;
    }
    return {};
}

// The first vial with that number, in map coordinates; an empty rect when no vial has it.
QRect TVialMap::VialRect(std::int32_t number) const
{
    for (int rack = 0; rack < 2; ++rack) {
        for (const TVialCircle& vial : FVials[rack]) {
            if (vial.Number == number)
                return vial.Rect.translated(FPlacement.Racks[rack].topLeft());
        }
    }
    return {};
}

void TVialMap::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    // Layers are painted back to front: background, racks, needle arm, vials, ports, captions.
    painter.fillRect(rect(), Qt::black);
    painter.setRenderHint(QPainter::Antialiasing);

    painter.fillRect(ReagentRackRect, RackGrey);
    painter.fillRect(FPlacement.Racks[0], RackGrey);
    if (FPlacement.Rack2Visible)
        painter.fillRect(FPlacement.Racks[1], RackGrey);
    // The needle arm between the ports.
    painter.setPen(QPen(QColor(0x60, 0x60, 0x60), 2));
    painter.setBrush(QColor(0x30, 0x30, 0x30));
    painter.drawRoundedRect(PictureRect.adjusted(40, 0, -40, 0), 8, 8);

    QFont vialFont(QStringLiteral("Arial"));
    vialFont.setPointSize(8);
    painter.setFont(vialFont);
    for (int rack = 0; rack < 2; ++rack) {
        // Rack 2's vials are not painted while it is hidden.
        if (rack == 1 && !FPlacement.Rack2Visible)
            continue;
        const QPoint origin = FPlacement.Racks[rack].topLeft();
        for (const TVialCircle& vial : FVials[rack]) {
            const QRect circle = vial.Rect.translated(origin);
            painter.setPen(Qt::black);
            painter.setBrush(vial.Red() ? QColor(Qt::red) : Silver);
            painter.drawEllipse(circle);
            painter.setPen(LabelGrey);
            painter.drawText(circle, Qt::AlignCenter, QString::number(vial.Number));
        }
    }

    painter.setPen(Qt::black);
    painter.setBrush(QColor(Qt::gray));
    // The grey ring is drawn before the red circles, so the wash port's red circle sits inside it.
    painter.drawEllipse(WashPortRing);
    painter.setBrush(QColor(Qt::red));
    for (const TPort& port : Ports)
        painter.drawEllipse(port.Rect);

    QFont captionFont = font();
    painter.setFont(captionFont);
    DrawCaption(painter, QStringLiteral("Reagent Rack"), QPoint(ReagentRackRect.center().x(), 3));
    DrawCaption(painter, QStringLiteral("Wash Port"),
                QPoint(WashPortRing.center().x(), WashPortRing.bottom() + 4));
    // Starts at 1 because the wash port's caption was drawn under its ring just above.
    for (std::size_t i = 1; i < Ports.size(); ++i) {
        DrawCaption(painter, QString::fromLatin1(Ports[i].Caption),
                    QPoint(Ports[i].Rect.center().x(), Ports[i].Rect.bottom() + 3));
    }
}

void TVialMap::mousePressEvent(QMouseEvent* event)
{
    // Left, right and middle presses are mapped. Other buttons, and presses that hit no item, go
    // to QWidget, so the press is not accepted here.
    TMapButton button = TMapButton::Left;
    if (event->button() == Qt::RightButton)
        button = TMapButton::Right;
    else if (event->button() == Qt::MiddleButton)
        button = TMapButton::Middle;
    else if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    const TMapHit hit = HitAt(event->position().toPoint());
    if (hit.Target == TMapTarget::None)
        return QWidget::mousePressEvent(event);
    event->accept();
    Q_EMIT MousePressed(hit, button, event->globalPosition().toPoint());
}

void TVialMap::mouseMoveEvent(QMouseEvent* event)
{
    // Vials and the red port circles take the hand cursor.
    const TMapHit hit = HitAt(event->position().toPoint());
    // Checked on every move, which setMouseTracking in the constructor allows even with no button
    // held.
    setCursor(hit.Target == TMapTarget::None ? Qt::ArrowCursor : Qt::PointingHandCursor);
    QWidget::mouseMoveEvent(event);
}

bool TVialMap::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        // An item's hint comes first. Otherwise the rack area under the pointer is named, and rack
        // 2 only while it is visible.
        QString hint = HitAt(help->pos()).Hint;
        if (hint.isEmpty()) {
            if (ReagentRackRect.contains(help->pos()))
                hint = QStringLiteral("Reagent Rack");
            else if (FPlacement.Racks[0].contains(help->pos()))
                hint = QStringLiteral("Rack-1");
            else if (FPlacement.Rack2Visible && FPlacement.Racks[1].contains(help->pos()))
                hint = QStringLiteral("Rack-2");
        }
        if (hint.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), hint, this);
        // Handled in full here, so QWidget shows no tooltip of its own.
        return true;
    }
    return QWidget::event(event);
}
