/*
 * Paints each tool bar and menu icon into a 32 by 32 transparent pixmap with antialiasing. A few
 * shared helpers draw a sheet of paper, a printer, a magnifier and arrows. PreviewIcon picks the
 * drawing by enum value, so a new icon needs a new case in its switch. All coordinates are pixels
 * of that fixed-size pixmap, and each call builds a new icon.
 */
#include "reports/PreviewIcons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPolygonF>

namespace {

// Edge of the square pixmap in pixels; every coordinate in this file assumes it.
constexpr int Size = 32;
const QColor Ink(0x33, 0x33, 0x33);
const QColor Accent(0x1f, 0x4e, 0x8c);

// A white sheet with an Ink outline; the caller's later drawing goes on top of it, so it is drawn
// first.
void Page(QPainter& p, const QRectF& r)
{
    p.setPen(QPen(Ink, 1.5));
    p.setBrush(Qt::white);
    p.drawRect(r);
}

// Paper sticking out above, the grey printer body across the middle, then a sheet in front coming
// out below. They are drawn in that order so each covers the one before.
void Printer(QPainter& p)
{
    Page(p, QRectF(9, 3, 14, 10));
    p.setPen(QPen(Ink, 1.5));
    p.setBrush(QColor(0xdd, 0xdd, 0xdd));
    p.drawRoundedRect(QRectF(3, 12, 26, 11), 2, 2);
    Page(p, QRectF(9, 19, 14, 10));
}

// The handle is drawn before the lens, so the white lens hides the handle's inner end. The minus
// bar is always drawn, and `plus` adds the vertical bar.
void Magnifier(QPainter& p, bool plus)
{
    p.setPen(QPen(Ink, 3, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(19, 19), QPointF(28, 28));
    p.setPen(QPen(Ink, 2));
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(13, 13), 9, 9);
    p.setPen(QPen(Accent, 2.5));
    p.drawLine(QPointF(8.5, 13), QPointF(17.5, 13));
    if (plus)
        p.drawLine(QPointF(13, 8.5), QPointF(13, 17.5));
}

// A filled triangle pointing left (tip at x 8) or right (tip at x 24); `toEnd` adds a bar just
// beyond the tip for the first and last page.
void Arrow(QPainter& p, bool left, bool toEnd)
{
    p.setPen(Qt::NoPen);
    p.setBrush(Accent);
    const double tip = left ? 8 : 24;
    const double base = left ? 22 : 10;
    p.drawPolygon(QPolygonF({QPointF(tip, 16), QPointF(base, 7), QPointF(base, 25)}));
    if (toEnd) {
        p.setPen(QPen(Accent, 3));
        p.drawLine(QPointF(left ? 6 : 26, 7), QPointF(left ? 6 : 26, 25));
    }
}

// A line with an open arrowhead at each end, running across (x 9 to 23) or up and down (y 6 to
// 26).
void DoubleArrow(QPainter& p, bool horizontal)
{
    p.setPen(QPen(Accent, 2));
    QPainterPath path;
    if (horizontal) {
        path.moveTo(9, 16);
        path.lineTo(23, 16);
        p.drawPath(path);
        p.drawPolyline(QPolygonF({QPointF(12, 13), QPointF(9, 16), QPointF(12, 19)}));
        p.drawPolyline(QPolygonF({QPointF(20, 13), QPointF(23, 16), QPointF(20, 19)}));
    } else {
        path.moveTo(16, 6);
        path.lineTo(16, 26);
        p.drawPath(path);
        p.drawPolyline(QPolygonF({QPointF(13, 9), QPointF(16, 6), QPointF(19, 9)}));
        p.drawPolyline(QPolygonF({QPointF(13, 23), QPointF(16, 26), QPointF(19, 23)}));
    }
}

} // namespace

QIcon PreviewIcon(TPreviewIcon icon)
{
    QPixmap pixmap(Size, Size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    switch (icon) {
    case piPageSetup:
        Page(p, QRectF(6, 3, 20, 26));
        p.setPen(QPen(Accent, 1, Qt::DashLine));
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRectF(10, 7, 12, 18));
        break;
    case piPrinterSetup:
        Printer(p);
        p.setPen(QPen(Accent, 2));
        p.setBrush(Qt::white);
        p.drawEllipse(QPointF(24, 24), 5, 5);
        break;
    case piPrint:
        Printer(p);
        break;
    // The braces give the local font its own scope inside the switch.
    case piSavePdf: {
        Page(p, QRectF(6, 3, 20, 26));
        p.setPen(QColor(0xb0, 0x1e, 0x1e));
        QFont font = p.font();
        font.setPixelSize(9);
        font.setBold(true);
        p.setFont(font);
        p.drawText(QRectF(6, 10, 20, 12), Qt::AlignCenter, QStringLiteral("PDF"));
        break;
    }
    // A dotted red inner frame marks the area the printer can reach.
    case piPrintableArea:
        Page(p, QRectF(6, 3, 20, 26));
        p.setPen(QPen(QColor(0xb0, 0x1e, 0x1e), 1.5, Qt::DotLine));
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRectF(9, 6, 14, 20));
        break;
    case piZoomIn:
    case piZoomOut:
        Magnifier(p, icon == piZoomIn);
        break;
    case piActualSize: {
        Page(p, QRectF(6, 3, 20, 26));
        p.setPen(Accent);
        QFont font = p.font();
        font.setPixelSize(10);
        font.setBold(true);
        p.setFont(font);
        p.drawText(QRectF(6, 3, 20, 26), Qt::AlignCenter, QStringLiteral("1:1"));
        break;
    }
    case piPageWidth:
        Page(p, QRectF(6, 3, 20, 26));
        DoubleArrow(p, true);
        break;
    case piPageHeight:
        Page(p, QRectF(6, 3, 20, 26));
        DoubleArrow(p, false);
        break;
    // The outer frame stands for the view, with a small page fitted inside it.
    case piWholePage:
        p.setPen(QPen(Accent, 1.5));
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRectF(2, 2, 28, 28));
        Page(p, QRectF(10, 6, 12, 20));
        break;
    // First and previous share the left arrow; only first gets the end bar.
    case piFirstPage:
    case piPreviousPage:
        Arrow(p, true, icon == piFirstPage);
        break;
    case piNextPage:
    case piLastPage:
        Arrow(p, false, icon == piLastPage);
        break;
    }
    // Painting ends before the pixmap goes into the icon, so the icon takes the finished picture.
    p.end();
    return QIcon(pixmap);
}
