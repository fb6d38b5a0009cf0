// The top view of the autosampler tray: the reagent rack, the two sample racks with their numbered vials,
// the wash and injection ports and the needle service station, painted by one widget. A mouse-down is
// reported with what it hit; the panel decides what it does. Assistive technology sees every vial and
// port as a child named by its hint ("Vial-17").
#pragma once

#include "autosampler/core/VialMapLayout.h"

#include <QWidget>

#include <vector>

struct TMapHit
{
    TMapTarget Target = TMapTarget::None;
    TVialRole Role = TVialRole::Ordinary;
    std::int32_t Tag = 0; // vial number, 998, 999 or the service station's tag
    QString Hint;
    QRect Rect; // in the map's coordinates
};

class TVialMap : public QWidget
{
    Q_OBJECT
public:
    static constexpr QSize MapSize{560, 665};

    explicit TVialMap(QWidget* parent = nullptr);
    ~TVialMap() override;

    // Places the rack panels and draws the given vials into them (rack coordinates).
    void ShowRacks(const TRackPlacement& placement, const QList<TVialCircle>& rack1,
                   const QList<TVialCircle>& rack2);
    // Removes every drawn vial; the rack panels stay where they are.
    void ClearRacks();

    const TRackPlacement& Placement() const { return FPlacement; }
    const QList<TVialCircle>& Vials(int rack) const { return FVials[rack]; }
    // Everything a click can hit, vials first (in number order per rack), then the three ports.
    int ItemCount() const;
    TMapHit Item(int index) const;
    TMapHit HitAt(QPoint pos) const;
    // The vial's rectangle in the map's coordinates; empty when it is not drawn.
    QRect VialRect(std::int32_t number) const;

    QSize sizeHint() const override { return MapSize; }

Q_SIGNALS:
    void MousePressed(const TMapHit& hit, TMapButton button, QPoint globalPos);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    bool event(QEvent* event) override;

private:
    friend class TVialMapAccessible;
    void DropAccessibleChildren();

    TRackPlacement FPlacement;
    std::array<QList<TVialCircle>, 2> FVials;
    mutable std::vector<unsigned> FAccessibleIds; // registered child interfaces, by item index
};
