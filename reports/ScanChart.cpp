#include "reports/ScanChart.h"

#include "panels/core/K6040Values.h"
#include "reports/PageCanvas.h"

#include <QLocale>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace {

const QColor SignalColor(Qt::red);
const QColor ReferenceColor(0, 0, 128); // navy
const QColor GridColor(220, 220, 220);

// Room around the plot, in pixels of 0.1 mm: tick labels and the axis captions.
constexpr int LeftRoom = 200;
constexpr int RightRoom = 40;
constexpr int TopRoom = 80;
constexpr int BottomRoom = 120;
constexpr int TickLength = 12;
constexpr double CurveWidth = 3; // 0.3 mm
constexpr double FitRoom = 0.05;

// A range a value axis can show: never empty.
std::pair<double, double> Widened(double min, double max)
{
    if (max > min)
        return {min, max};
    const double pad = min == 0.0 ? 1.0 : std::abs(min) * 0.05;
    return {min - pad, max + pad};
}

// 1, 2 or 5 times a power of ten, giving about `ticks` steps over `span`.
double TickStep(double span, int ticks)
{
    const double raw = span / ticks;
    const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
    const double fraction = raw / magnitude;
    const double nice = fraction < 1.5 ? 1 : fraction < 3 ? 2 : fraction < 7 ? 5 : 10;
    return nice * magnitude;
}

QString TickText(double value, double step)
{
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    const int decimals = step >= 1 ? 0 : int(std::ceil(-std::log10(step) - 1e-9));
    return locale.toString(std::abs(value) < step * 1e-6 ? 0.0 : value, 'f', decimals);
}

QFont ChartFont(double points)
{
    TPageFont font;
    font.Size = points;
    QFont qfont = PageQFont(font);
    qfont.setPixelSize(int(std::lround(points * 254.0 / 72.0)));
    return qfont;
}

} // namespace

TScanView ScanChartView(const TK6040_Scan& scan)
{
    if (scan.View)
        return *scan.View;
    TScanView view;
    view.XMin = K6040::ChartXMin;
    view.XMax = K6040::ChartXMax;
    std::optional<std::pair<double, double>> range;
    for (const QStringList* list : {&scan.SignalData, &scan.RefData}) {
        for (const QPointF& point : K6040::ScanCurve(*list)) {
            if (point.x() < view.XMin || point.x() > view.XMax)
                continue;
            if (!range)
                range = std::pair(point.y(), point.y());
            range->first = std::min(range->first, point.y());
            range->second = std::max(range->second, point.y());
        }
    }
    if (range) {
        const double room = (range->second - range->first) * FitRoom;
        const auto [low, high] = Widened(range->first - room, range->second + room);
        view.YMin = low;
        view.YMax = high;
    }
    return view;
}

QImage DrawScanChart(const TK6040_Scan& scan, QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    const QRectF plot(LeftRoom, TopRoom, size.width() - LeftRoom - RightRoom,
                      size.height() - TopRoom - BottomRoom);
    if (plot.width() <= 0 || plot.height() <= 0)
        return image;
    // 0.1 mm per pixel: 254 dots per inch.
    image.setDotsPerMeterX(10000);
    image.setDotsPerMeterY(10000);

    const TScanView view = ScanChartView(scan);
    const auto [xMin, xMax] = Widened(view.XMin, view.XMax);
    const auto [yMin, yMax] = Widened(view.YMin, view.YMax);
    auto toX = [&, xMin = xMin, xMax = xMax](double x) {
        return plot.left() + (x - xMin) / (xMax - xMin) * plot.width();
    };
    auto toY = [&, yMin = yMin, yMax = yMax](double y) {
        return plot.bottom() - (y - yMin) / (yMax - yMin) * plot.height();
    };

    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const QFont tickFont = ChartFont(7);
    const QFont captionFont = ChartFont(8);
    const QFontMetricsF ticks(tickFont, &image);

    // Grid and tick labels.
    painter.setFont(tickFont);
    const double xStep = TickStep(xMax - xMin, 8);
    for (double x = std::ceil(xMin / xStep) * xStep; x <= xMax + xStep * 1e-9; x += xStep) {
        const double px = toX(x);
        painter.setPen(QPen(GridColor, 1));
        painter.drawLine(QPointF(px, plot.top()), QPointF(px, plot.bottom()));
        painter.setPen(QPen(Qt::black, 2));
        painter.drawLine(QPointF(px, plot.bottom()), QPointF(px, plot.bottom() + TickLength));
        const QString text = TickText(x, xStep);
        painter.drawText(
            QPointF(px - ticks.horizontalAdvance(text) / 2, plot.bottom() + TickLength + ticks.ascent() + 4),
            text);
    }
    const double yStep = TickStep(yMax - yMin, 6);
    for (double y = std::ceil(yMin / yStep) * yStep; y <= yMax + yStep * 1e-9; y += yStep) {
        const double py = toY(y);
        painter.setPen(QPen(GridColor, 1));
        painter.drawLine(QPointF(plot.left(), py), QPointF(plot.right(), py));
        painter.setPen(QPen(Qt::black, 2));
        painter.drawLine(QPointF(plot.left() - TickLength, py), QPointF(plot.left(), py));
        const QString text = TickText(y, yStep);
        painter.drawText(QPointF(plot.left() - TickLength - 6 - ticks.horizontalAdvance(text),
                                 py + (ticks.ascent() - ticks.descent()) / 2),
                         text);
    }

    // The curves, cut to the plot.
    painter.save();
    painter.setClipRect(plot);
    for (const auto& [list, color] :
         {std::pair{&scan.SignalData, SignalColor}, std::pair{&scan.RefData, ReferenceColor}}) {
        const QList<QPointF> curve = K6040::ScanCurve(*list);
        if (curve.isEmpty())
            continue;
        QPainterPath path(QPointF(toX(curve.first().x()), toY(curve.first().y())));
        for (const QPointF& point : curve)
            path.lineTo(toX(point.x()), toY(point.y()));
        painter.setPen(QPen(color, CurveWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.drawPath(path);
    }
    painter.restore();

    // Frame, axis captions and the legend above the plot.
    painter.setPen(QPen(Qt::black, 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(plot);
    painter.setFont(captionFont);
    const QFontMetricsF captions(captionFont, &image);
    const QString xCaption = QStringLiteral("Wavelength [nm]");
    painter.drawText(QPointF(plot.center().x() - captions.horizontalAdvance(xCaption) / 2,
                             size.height() - captions.descent() - 12),
                     xCaption);
    const QString yCaption = QStringLiteral("Signal");
    painter.save();
    painter.translate(captions.ascent() + 8, plot.center().y() + captions.horizontalAdvance(yCaption) / 2);
    painter.rotate(-90);
    painter.drawText(QPointF(0, 0), yCaption);
    painter.restore();

    const QString names[2] = {QStringLiteral("ScanLine_Signal"), QStringLiteral("ScanLine_Reference")};
    const QColor colors[2] = {SignalColor, ReferenceColor};
    constexpr double sample = 60;
    constexpr double gap = 50;
    double width = 0;
    for (const QString& name : names)
        width += sample + 10 + captions.horizontalAdvance(name);
    width += gap;
    double x = plot.center().x() - width / 2;
    const double baseline = TopRoom / 2.0 + (captions.ascent() - captions.descent()) / 2;
    for (int i = 0; i < 2; ++i) {
        const double middle = baseline - (captions.ascent() - captions.descent()) / 2;
        painter.setPen(QPen(colors[i], CurveWidth + 1));
        painter.drawLine(QPointF(x, middle), QPointF(x + sample, middle));
        painter.setPen(Qt::black);
        painter.drawText(QPointF(x + sample + 10, baseline), names[i]);
        x += sample + 10 + captions.horizontalAdvance(names[i]) + gap;
    }
    return image;
}
