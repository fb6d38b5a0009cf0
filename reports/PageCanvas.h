// The surface the report page draws on, in 0.1 mm from the paper's top-left corner.
// TPainterCanvas puts the drawing on a QPainter (preview, printer, PDF); TRecordingCanvas keeps a list of
// the drawing operations for whoever wants to read the page back. Both measure text the same way, so
// alignment and widths do not depend on where the page goes.
#pragma once

#include "reports/ReportTypes.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPoint>
#include <QString>

class QPainter;

struct TPageFont
{
    QString Name = QStringLiteral("Arial");
    double Size = 8; // points
    bool Bold = false;
    QColor Color = Qt::black;
    bool operator==(const TPageFont&) const = default;
};

struct TPagePen
{
    QColor Color = Qt::black;
    int Width = 1;
    bool Visible = true; // false: the outline is not drawn
    bool operator==(const TPagePen&) const = default;
};

struct TPageBrush
{
    QColor Color = Qt::white;
    bool Solid = true; // false: nothing is filled
    bool operator==(const TPageBrush&) const = default;
};

// The Qt font for a page font at its point size. "Arial" and "Courier New" fall back to the
// metric-compatible Liberation Sans and Liberation Mono, so text keeps the widths the layout was made for.
QFont PageQFont(const TPageFont& font);

class TPageCanvas
{
public:
    virtual ~TPageCanvas() = default;

    TPageFont Font;
    TPagePen Pen;
    TPageBrush Brush;

    // Outline with Pen, filled with Brush.
    void Rectangle(int x1, int y1, int x2, int y2);
    // Text in Font with its top-left corner at (x, y).
    void TextOut(int x, int y, const QString& text);
    void MoveTo(int x, int y);
    void LineTo(int x, int y);
    // The picture stretched to fill the rectangle.
    void StretchDraw(const TPageRect& rect, const QImage& picture);
    // Text in Font, centred on (x, y) and turned by `degrees` (negative turns anticlockwise).
    void RotatedTextOut(int x, int y, double degrees, const QString& text);

    int TextWidth(const QString& text) const;
    // Ascent plus descent of Font, whatever the text.
    int TextHeight(const QString& text) const;

protected:
    virtual void DrawRectangle(const TPageRect& rect) = 0;
    virtual void DrawText(int x, int y, const QString& text) = 0;
    virtual void DrawLine(QPoint from, QPoint to) = 0;
    virtual void DrawPicture(const TPageRect& rect, const QImage& picture) = 0;
    virtual void DrawRotatedText(int x, int y, double degrees, const QString& text) = 0;

private:
    QPoint FPenPos;
};

// Draws on a painter whose origin is the paper's top-left corner in the device's own units
// (a QPdfWriter without margins, a QPrinter in full-page mode, a preview of either).
class TPainterCanvas : public TPageCanvas
{
public:
    explicit TPainterCanvas(QPainter& painter);
    ~TPainterCanvas() override;

protected:
    void DrawRectangle(const TPageRect& rect) override;
    void DrawText(int x, int y, const QString& text) override;
    void DrawLine(QPoint from, QPoint to) override;
    void DrawPicture(const TPageRect& rect, const QImage& picture) override;
    void DrawRotatedText(int x, int y, double degrees, const QString& text) override;

private:
    QFont DeviceFont() const;
    void ApplyPenAndBrush();

    QPainter& FPainter;
    double FFontScale = 1.0;
};
