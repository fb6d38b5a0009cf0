/*
 * Draws report pages in units of 0.1 mm. TPageCanvas turns the drawing calls into Draw*
 * operations, keeps the pen position for MoveTo and LineTo, and measures text at a fixed 254 dpi.
 * TPainterCanvas carries those operations out on a QPainter scaled from 254 dpi to the device's
 * logical resolution. The painter's state is saved on construction and restored on destruction, so
 * everything drawn through the canvas sits between the two and the painter must outlive the
 * canvas.
 */
#include "reports/PageCanvas.h"

#include <QFontMetricsF>
#include <QPaintDevice>
#include <QPainter>

#include <cmath>

namespace {

// 254 dots per inch: one device pixel is 0.1 mm.
constexpr double PageDpi = 254.0;

// Text is measured on a 254 dpi image, so a measured width is directly in 0.1 mm.
const QPaintDevice& MeasuringDevice()
{
    // Built once on first use; 10000 dots per metre is 254 dpi.
    static const QImage device = [] {
        QImage image(1, 1, QImage::Format_ARGB32);
        image.setDotsPerMeterX(10000);
        image.setDotsPerMeterY(10000);
        return image;
    }();
    return device;
}

QFontMetricsF PageMetrics(const TPageFont& font)
{
    return QFontMetricsF(PageQFont(font), &MeasuringDevice());
}

} // namespace

QFont PageQFont(const TPageFont& font)
{
    QFont result;
    // Other families are listed after the named one and are used where it is not installed.
    if (font.Name.compare(QLatin1String("Courier New"), Qt::CaseInsensitive) == 0)
        result.setFamilies({font.Name, QStringLiteral("Liberation Mono"), QStringLiteral("Cousine")});
    else if (font.Name.compare(QLatin1String("Arial"), Qt::CaseInsensitive) == 0)
        result.setFamilies({font.Name, QStringLiteral("Liberation Sans"), QStringLiteral("Arimo")});
    else
        result.setFamilies({font.Name});
    // Any name starting with "Courier" asks for a monospace fallback; everything else asks for
    // sans serif.
    result.setStyleHint(font.Name.startsWith(QLatin1String("Courier"), Qt::CaseInsensitive)
                            ? QFont::Monospace
                            : QFont::SansSerif);
    result.setPointSizeF(font.Size);
    result.setBold(font.Bold);
    // Unhinted outlines scale linearly, so widths measured at 254 dpi hold on every device;
    // kerning is off because the layout was made with plain advance widths.
    result.setHintingPreference(QFont::PreferNoHinting);
    result.setKerning(false);
    return result;
}

void TPageCanvas::Rectangle(int x1, int y1, int x2, int y2)
{
    DrawRectangle(TPageRect{x1, y1, x2, y2});
}

void TPageCanvas::TextOut(int x, int y, const QString& text)
{
    DrawText(x, y, text);
}

void TPageCanvas::MoveTo(int x, int y)
{
    FPenPos = QPoint(x, y);
}

void TPageCanvas::LineTo(int x, int y)
{
    DrawLine(FPenPos, QPoint(x, y));
    // The pen moves to the end point, so chained LineTo calls draw a connected line.
    FPenPos = QPoint(x, y);
}

void TPageCanvas::StretchDraw(const TPageRect& rect, const QImage& picture)
{
    DrawPicture(rect, picture);
}

void TPageCanvas::RotatedTextOut(int x, int y, double degrees, const QString& text)
{
    DrawRotatedText(x, y, degrees, text);
}

int TPageCanvas::TextWidth(const QString& text) const
{
    // Measured with the canvas's current Font and rounded to whole 0.1 mm.
    return static_cast<int>(std::lround(PageMetrics(Font).horizontalAdvance(text)));
}

int TPageCanvas::TextHeight(const QString& /*text*/) const
{
    const QFontMetricsF metrics = PageMetrics(Font);
    // The height is ascent plus descent, whatever the text.
    return static_cast<int>(std::lround(metrics.ascent() + metrics.descent()));
}

TPainterCanvas::TPainterCanvas(QPainter& painter) : FPainter(painter)
{
    FPainter.save();
    const QPaintDevice* device = FPainter.device();
    const double dpiX = device ? device->logicalDpiX() : PageDpi;
    const double dpiY = device ? device->logicalDpiY() : PageDpi;
    // On a 96 dpi device, 254 page units map to 96 pixels; with no device, 254 is assumed and the
    // scale is 1.
    FPainter.scale(dpiX / PageDpi, dpiY / PageDpi);
    // A point size is turned into pixels with the device's resolution before the scale above applies,
    // so it is shrunk by the same factor to come out at its true size.
    FFontScale = PageDpi / dpiY;
    FPainter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing |
                            QPainter::SmoothPixmapTransform);
}

TPainterCanvas::~TPainterCanvas()
{
    FPainter.restore();
}

QFont TPainterCanvas::DeviceFont() const
{
    QFont font = PageQFont(Font);
    // At 96 dpi FFontScale is 254 / 96, about 2.65, so a 10 pt font is set at about 26.5 pt, which
    // the painter's scale of 96 / 254 brings back to 10 pt.
    font.setPointSizeF(Font.Size * FFontScale);
    return font;
}

void TPainterCanvas::ApplyPenAndBrush()
{
    if (Pen.Visible)
        FPainter.setPen(QPen(Pen.Color, Pen.Width, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    else
        FPainter.setPen(Qt::NoPen);
    FPainter.setBrush(Brush.Solid ? QBrush(Brush.Color) : QBrush(Qt::NoBrush));
}

void TPainterCanvas::DrawRectangle(const TPageRect& rect)
{
    ApplyPenAndBrush();
    FPainter.drawRect(QRectF(rect.Left, rect.Top, rect.Width(), rect.Height()));
}

void TPainterCanvas::DrawText(int x, int y, const QString& text)
{
    FPainter.setFont(DeviceFont());
    FPainter.setPen(Font.Color);
    // The y given is the top of the text, while drawText takes the baseline, so the page ascent is
    // added.
    FPainter.drawText(QPointF(x, y + PageMetrics(Font).ascent()), text);
}

void TPainterCanvas::DrawLine(QPoint from, QPoint to)
{
    ApplyPenAndBrush();
    FPainter.drawLine(from, to);
}

void TPainterCanvas::DrawPicture(const TPageRect& rect, const QImage& picture)
{
    FPainter.drawImage(QRectF(rect.Left, rect.Top, rect.Width(), rect.Height()), picture);
}

void TPainterCanvas::DrawRotatedText(int x, int y, double degrees, const QString& text)
{
    const QFontMetricsF metrics = PageMetrics(Font);
    FPainter.save();
    FPainter.translate(x, y);
    FPainter.rotate(degrees);
    FPainter.setFont(DeviceFont());
    FPainter.setPen(Font.Color);
    // The text is centred on (x, y) after the rotation: moved left by half its width, up by half
    // its height, then down by the ascent to reach the baseline.
    FPainter.drawText(QPointF(-metrics.horizontalAdvance(text) / 2,
                              -(metrics.ascent() + metrics.descent()) / 2 + metrics.ascent()),
                      text);
    // Undoes the translation and rotation, leaving the painter's scale as the constructor set it.
    FPainter.restore();
}
