/*
 * Keeps each series' points in a list of its own and feeds the Qt Charts line series either all of
 * them or, past MaxShownPoints, the lowest and highest point of each bucket. AddLastPoint redraws
 * one new point in place; Rebuild redraws everything. Append and ClearSeries call Flush at once
 * unless BeginUpdate has raised FUpdateDepth, in which case the outermost EndUpdate flushes. After
 * a flush that changed something, ApplyHomeRanges sets the axes from the fixed ranges or from the
 * data, except while FZoomed. Mouse drags set FZoomed; ResetZoom or a double click clears it.
 * Render and ToImage draw the scene at a chosen layout size, and ToCsv and the export methods
 * write the raw points.
 */
#include "widgets/LineChart.h"

#include "widgets/Csv.h"
#include "widgets/LineChartAccessible.h"
#include "widgets/SaveFile.h"

#include <QChart>
#include <QImage>
#include <QLineSeries>
#include <QMouseEvent>
#include <QPainter>
#include <QRubberBand>
#include <QValueAxis>

#include <algorithm>
#include <cmath>

namespace {

// A drag shorter than this (pixels, either way) is a click, not a zoom rectangle.
constexpr int MinimumZoomDrag = 4;
// Room above and below the data when the y axis is fitted, so the line does not run along the frame.
constexpr double YMarginFraction = 0.05;
// LayoutSize falls back on this while the chart has not been laid out yet.
const QSize DefaultImageSize(800, 600);

// A range a value axis can show: never empty.
std::pair<double, double> Widened(double min, double max)
{
    if (max > min)
        return {min, max};
    // Equal bounds get a pad on each side. For example 0,0 becomes -1..1, 200,200 becomes
    // 190..210, and -4,-4 becomes -4.2..-3.8.
    const double pad = min == 0.0 ? 1.0 : std::abs(min) * 0.05;
    return {min - pad, max + pad};
}

} // namespace

// Built with its chart: QChartView(QWidget*) would make a default chart that setChart() then abandons.
TLineChart::TLineChart(QWidget* parent)
    : QChartView(new QChart, parent), FAxisX(new QValueAxis), FAxisY(new QValueAxis)
{
    QChart* chart = this->chart();
    chart->legend()->hide();
    chart->legend()->setAlignment(Qt::AlignTop);
    chart->setMargins(QMargins(4, 4, 4, 4));
    // The axes are added before any series exists, so that AddSeries can attach every new line to
    // them.
    chart->addAxis(FAxisX, Qt::AlignBottom);
    chart->addAxis(FAxisY, Qt::AlignLeft);
    setRenderHint(QPainter::Antialiasing);
    // The built-in rubber band is off because the mouse handlers below do their own zoom and pan.
    setRubberBand(QChartView::NoRubberBand);
    // With no series and no fixed ranges, both axes start at 0..1.
    ApplyHomeRanges();
    InstallLineChartAccessibility();
}

int TLineChart::AddSeries(const QString& name, const QColor& color)
{
    auto* line = new QLineSeries;
    line->setName(name);
    // attachAxis needs the series and the axis on the same chart, so addSeries comes first.
    chart()->addSeries(line);
    line->attachAxis(FAxisX);
    line->attachAxis(FAxisY);
    // An invalid colour leaves the pen the chart's theme gave the series.
    if (color.isValid()) {
        QPen pen = line->pen();
        pen.setColor(color);
        line->setPen(pen);
    }
    // The fields in order are: the line, no points, no bounds, nothing shown, bucket size 1, and
    // no points counted in the last bucket or as drawn.
    FSeries.append(TSeriesData{line, {}, std::nullopt, {}, 1, 0, 0, false});
    // No method here removes a series, so the returned index stays valid.
    return SeriesCount() - 1;
}

QString TLineChart::SeriesName(int series) const
{
    return FSeries.at(series).Line->name();
}

void TLineChart::SetSeriesVisible(int series, bool visible)
{
    FSeries.at(series).Line->setVisible(visible);
    // DataRangeX and DataRangeY skip hidden series, so the home ranges are refitted. While zoomed
    // the axes stay as they are.
    if (!FZoomed)
        ApplyHomeRanges();
}

QString TLineChart::XCaption() const
{
    return FAxisX->titleText();
}

void TLineChart::SetXCaption(const QString& caption)
{
    FAxisX->setTitleText(caption);
}

QString TLineChart::YCaption() const
{
    return FAxisY->titleText();
}

void TLineChart::SetYCaption(const QString& caption)
{
    FAxisY->setTitleText(caption);
}

void TLineChart::SetLegendVisible(bool visible)
{
    chart()->legend()->setVisible(visible);
}

void TLineChart::SetXRange(double min, double max)
{
    // The range is stored widened, so equal bounds still give a range the axis can show. While
    // zoomed it only takes effect at ResetZoom.
    FFixedX = Widened(min, max);
    if (!FZoomed)
        ApplyHomeRanges();
}

void TLineChart::SetXFollowsData(bool fromZero)
{
    FFixedX.reset();
    FXFromZero = fromZero;
    if (!FZoomed)
        ApplyHomeRanges();
}

void TLineChart::SetYRange(double min, double max)
{
    FFixedY = Widened(min, max);
    if (!FZoomed)
        ApplyHomeRanges();
}

void TLineChart::SetYFollowsData()
{
    FFixedY.reset();
    if (!FZoomed)
        ApplyHomeRanges();
}

std::pair<double, double> TLineChart::XRange() const
{
    return {FAxisX->min(), FAxisX->max()};
}

std::pair<double, double> TLineChart::YRange() const
{
    return {FAxisY->min(), FAxisY->max()};
}

void TLineChart::BeginUpdate()
{
    ++FUpdateDepth;
}

void TLineChart::EndUpdate()
{
    Q_ASSERT(FUpdateDepth > 0);
    // The depth check keeps the counter from going negative on an unmatched EndUpdate when
    // Q_ASSERT is compiled out.
    if (FUpdateDepth > 0 && --FUpdateDepth == 0)
        Flush();
}

void TLineChart::TBounds::Include(const QPointF& p)
{
    MinX = std::min(MinX, p.x());
    MaxX = std::max(MaxX, p.x());
    MinY = std::min(MinY, p.y());
    MaxY = std::max(MaxY, p.y());
}

void TLineChart::Append(int series, double x, double y)
{
    TSeriesData& data = FSeries[series];
    const QPointF point(x, y);
    data.Points.append(point);
    // The first point seeds the bounds with itself; every later point only widens them.
    if (data.Bounds)
        data.Bounds->Include(point);
    else
        data.Bounds = TBounds{x, x, y, y};
    // Unbatched, exactly one point is new, so Flush takes the incremental AddLastPoint path.
    if (FUpdateDepth == 0)
        Flush();
}

void TLineChart::AppendY(int series, double y)
{
    // The x value is the count before the append. A series holding 3 points gets its next point at
    // x = 3.
    Append(series, static_cast<double>(FSeries.at(series).Points.size()), y);
}

void TLineChart::ClearSeries(int series)
{
    TSeriesData& data = FSeries[series];
    data.Points.clear();
    data.Bounds.reset();
    // The flag forces a full redraw even when the counts happen to line up. For example, with 5
    // points drawn, a batch that clears and appends 5 new ones leaves Drawn == Points.size(), and
    // Flush would otherwise skip the series.
    data.NeedsRebuild = true;
    if (FUpdateDepth == 0)
        Flush();
}

void TLineChart::Clear()
{
    // Clearing inside a batch means one flush and one axis refit for all series.
    BeginUpdate();
    for (int series = 0; series < SeriesCount(); ++series)
        ClearSeries(series);
    EndUpdate();
}

namespace {

// The lowest and the highest point of points[begin, end), in their order; one point when they coincide.
QList<QPointF> EnvelopeOf(const QList<QPointF>& points, qsizetype begin, qsizetype end)
{
    qsizetype low = begin;
    qsizetype high = begin;
    // The comparisons are strict, so among equal y values the earliest point is kept.
    for (qsizetype i = begin + 1; i < end; ++i) {
        if (points[i].y() < points[low].y())
            low = i;
        if (points[i].y() > points[high].y())
            high = i;
    }
    // This is the case for a one-point range, or when every y is equal.
    if (low == high)
        return {points[low]};
    // The two points are kept in x order so the line does not run backwards. For y values 3, 1, 5,
    // the result is the 1 and then the 5.
    return low < high ? QList<QPointF>{points[low], points[high]} : QList<QPointF>{points[high], points[low]};
}

qsizetype ShownCount(qsizetype points, qsizetype bucket)
{
    // This is an upper bound: each bucket yields at most two points. For 10 000 points with bucket
    // 4 the bound is 2 * 2500 = 5000.
    return bucket == 1 ? points : 2 * ((points + bucket - 1) / bucket);
}

} // namespace

void TLineChart::Rebuild(TSeriesData& data)
{
    const qsizetype n = data.Points.size();
    data.Bucket = 1;
    // The bucket doubles until the bound fits. 4096 points keep bucket 1; 4097 points fail at 1
    // (4097) and at 2 (2 * 2049 = 4098), and fit at 4 (2 * 1025 = 2050).
    while (ShownCount(n, data.Bucket) > MaxShownPoints)
        data.Bucket *= 2;
    data.Shown.clear();
    data.LastBucketShown = 0;
    if (data.Bucket == 1) {
        data.Shown = data.Points;
        // With bucket 1 the last point alone stands for the last bucket.
        data.LastBucketShown = n > 0 ? 1 : 0;
    } else {
        for (qsizetype begin = 0; begin < n; begin += data.Bucket) {
            const QList<QPointF> envelope = EnvelopeOf(data.Points, begin, std::min(n, begin + data.Bucket));
            data.Shown.append(envelope);
            // After the loop this holds the size of the final bucket's envelope, which
            // AddLastPoint later patches in place.
            data.LastBucketShown = envelope.size();
        }
    }
    // The whole series is handed over in one call, which costs a single redraw.
    data.Line->replace(data.Shown);
    data.Drawn = n;
    data.NeedsRebuild = false;
}

void TLineChart::AddLastPoint(TSeriesData& data)
{
    // Flush calls this only when exactly one point is new since the last draw and no clear is
    // pending.
    const qsizetype i = data.Points.size() - 1;
    // This is the start of the bucket holding point i. With i = 10 and bucket 4, it is 8.
    const qsizetype bucketBegin = i - i % data.Bucket;
    data.Drawn = data.Points.size();
    // A point that opens a new bucket is its own envelope and is simply appended.
    if (i == bucketBegin) {
        data.Shown.append(data.Points[i]);
        data.Line->append(data.Points[i]);
        data.LastBucketShown = 1;
    } else {
        // Only the last bucket's envelope changes: at most two points on screen move or one is added.
        const QList<QPointF> envelope = EnvelopeOf(data.Points, bucketBegin, i + 1);
        // This is where the last bucket's points begin in Shown. Only those points are compared
        // with the new envelope.
        const qsizetype base = data.Shown.size() - data.LastBucketShown;
        const qsizetype common = std::min(data.LastBucketShown, envelope.size());
        for (qsizetype j = 0; j < common; ++j) {
            if (data.Shown[base + j] != envelope[j]) {
                data.Shown[base + j] = envelope[j];
                data.Line->replace(int(base + j), envelope[j]);
            }
        }
        for (qsizetype j = common; j < envelope.size(); ++j) {
            data.Shown.append(envelope[j]);
            data.Line->append(envelope[j]);
        }
        if (envelope.size() < data.LastBucketShown) {
            data.Shown.resize(base + envelope.size());
            data.Line->removePoints(int(base + envelope.size()), int(data.LastBucketShown - envelope.size()));
        }
        data.LastBucketShown = envelope.size();
    }
    // At bucket 1 the 4097th point pushes Shown to 4097, and Rebuild then regroups with bucket 4.
    if (data.Shown.size() > MaxShownPoints)
        Rebuild(data); // the buckets double: once each time the data doubles
}

void TLineChart::Flush()
{
    bool changed = false;
    for (TSeriesData& data : FSeries) {
        // One new point and no clear allows the cheap path.
        if (!data.NeedsRebuild && data.Drawn == data.Points.size() - 1)
            AddLastPoint(data);
        else if (data.NeedsRebuild || data.Drawn != data.Points.size())
            Rebuild(data);
        else
            continue;
        changed = true;
    }
    // Axes are refitted only after a real change, and never while the user's zoom or pan holds.
    if (changed && !FZoomed)
        ApplyHomeRanges();
}

std::optional<std::pair<double, double>> TLineChart::DataRangeX() const
{
    std::optional<std::pair<double, double>> range;
    for (const TSeriesData& data : FSeries) {
        // Hidden and empty series are skipped. With none left the result is empty and the caller
        // keeps 0..1.
        if (!data.Line->isVisible() || !data.Bounds)
            continue;
        if (!range)
            range = std::pair(data.Bounds->MinX, data.Bounds->MaxX);
        range->first = std::min(range->first, data.Bounds->MinX);
        range->second = std::max(range->second, data.Bounds->MaxX);
    }
    return range;
}

std::optional<std::pair<double, double>> TLineChart::DataRangeY(double fromX, double toX) const
{
    std::optional<std::pair<double, double>> range;
    auto include = [&range](double y) {
        if (!range)
            range = std::pair(y, y);
        range->first = std::min(range->first, y);
        range->second = std::max(range->second, y);
    };
    for (const TSeriesData& data : FSeries) {
        if (!data.Line->isVisible() || !data.Bounds)
            continue;
        // The series' bounds give the answer without scanning points.
        if (fromX <= data.Bounds->MinX && toX >= data.Bounds->MaxX) {
            // The whole series is inside: its kept extremes answer (the usual case, a plot that grows).
            include(data.Bounds->MinY);
            include(data.Bounds->MaxY);
            continue;
        }
        // A partial overlap costs a scan of every point of the series.
        for (const QPointF& p : data.Points) {
            if (p.x() >= fromX && p.x() <= toX)
                include(p.y());
        }
    }
    if (range) {
        // The range is padded by 5 % of its span: y 10..30 becomes 9..31. A zero span gets no
        // margin here; Widened pads it afterwards.
        const double margin = (range->second - range->first) * YMarginFraction;
        range->first -= margin;
        range->second += margin;
    }
    return range;
}

void TLineChart::ApplyHomeRanges()
{
    std::pair<double, double> x{0.0, 1.0};
    if (FFixedX)
        x = *FFixedX;
    else if (const auto data = DataRangeX())
        x = Widened(FXFromZero ? std::min(0.0, data->first) : data->first, data->second);
    FAxisX->setRange(x.first, x.second);

    std::pair<double, double> y{0.0, 1.0};
    if (FFixedY)
        y = *FFixedY;
    else if (const auto data = DataRangeY(x.first, x.second))
        y = Widened(data->first, data->second);
    FAxisY->setRange(y.first, y.second);
}

void TLineChart::ResetZoom()
{
    FZoomed = false;
    ApplyHomeRanges();
}

void TLineChart::Autoscale()
{
    // The y axis now follows the data, so the next ResetZoom or flush fits it again.
    FFixedY.reset();
    if (!FZoomed) {
        ApplyHomeRanges();
        return;
    }
    // While zoomed, only y is refitted, to the points inside the x range shown. FZoomed stays set,
    // so flushes keep leaving the axes alone. With no visible point in range, y is unchanged.
    if (const auto data = DataRangeY(FAxisX->min(), FAxisX->max())) {
        const auto y = Widened(data->first, data->second);
        FAxisY->setRange(y.first, y.second);
    }
}

QRectF TLineChart::PlotAreaInView() const
{
    // The plot area comes in chart coordinates. It is mapped through the scene into viewport
    // coordinates, the same space as the mouse positions.
    return mapFromScene(chart()->mapToScene(chart()->plotArea())).boundingRect();
}

void TLineChart::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QChartView::mousePressEvent(event);
        return;
    }
    // FDragLast advances on every move, so panning works in increments rather than from the start
    // point.
    FDragStart = FDragLast = event->position().toPoint();
    if (event->modifiers() & Qt::ShiftModifier) {
        FDrag = TDrag::Pan;
        viewport()->setCursor(Qt::ClosedHandCursor);
    } else {
        FDrag = TDrag::Zoom;
        // The band is made once, as a child of the viewport, and reused for every zoom drag.
        if (!FBand)
            FBand = new QRubberBand(QRubberBand::Rectangle, viewport());
        FBand->setGeometry(QRect(FDragStart, QSize()));
        FBand->show();
    }
    event->accept();
}

void TLineChart::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint pos = event->position().toPoint();
    if (FDrag == TDrag::Zoom) {
        FBand->setGeometry(QRect(FDragStart, pos).normalized());
    } else if (FDrag == TDrag::Pan) {
        const QRectF plot = PlotAreaInView();
        // Before layout the plot area can be empty; without this check the division below would be
        // by zero.
        if (plot.width() > 0 && plot.height() > 0) {
            // Pixels are converted to axis units. An x span of 100 over 500 pixels makes a 5-pixel
            // move worth 1 unit.
            const double dx = (pos.x() - FDragLast.x()) * (FAxisX->max() - FAxisX->min()) / plot.width();
            const double dy = (pos.y() - FDragLast.y()) * (FAxisY->max() - FAxisY->min()) / plot.height();
            // x is subtracted so the data follows the cursor. y is added because screen y grows
            // downward while axis y grows upward.
            FAxisX->setRange(FAxisX->min() - dx, FAxisX->max() - dx);
            FAxisY->setRange(FAxisY->min() + dy, FAxisY->max() + dy);
            FZoomed = true;
        }
    } else {
        // With no drag under way, the move goes to QChartView unchanged.
        QChartView::mouseMoveEvent(event);
        return;
    }
    FDragLast = pos;
    event->accept();
}

void TLineChart::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || FDrag == TDrag::None) {
        QChartView::mouseReleaseEvent(event);
        return;
    }
    if (FDrag == TDrag::Zoom) {
        FBand->hide();
        const QRectF plot = PlotAreaInView();
        // The band is clipped to the plot area, so a drag past the frame zooms only up to its
        // edge.
        const QRectF band =
            QRectF(QRect(FDragStart, event->position().toPoint()).normalized()).intersected(plot);
        // A smaller band counts as a click: the axes stay and only the drag ends.
        if (band.width() >= MinimumZoomDrag && band.height() >= MinimumZoomDrag) {
            const double xMin = FAxisX->min(), xSpan = FAxisX->max() - FAxisX->min();
            const double yMax = FAxisY->max(), ySpan = FAxisY->max() - FAxisY->min();
            // The band's edges map proportionally onto the current x range. With the plot at left
            // 50 and width 400 and x 0..100, a band from 150 to 250 gives 25..50.
            FAxisX->setRange(xMin + (band.left() - plot.left()) / plot.width() * xSpan,
                             xMin + (band.right() - plot.left()) / plot.width() * xSpan);
            // Screen y is inverted, so the band's bottom edge gives the new y minimum and its top
            // edge the maximum.
            FAxisY->setRange(yMax - (band.bottom() - plot.top()) / plot.height() * ySpan,
                             yMax - (band.top() - plot.top()) / plot.height() * ySpan);
            FZoomed = true;
        }
    } else {
        // Ending a pan restores the cursor that mousePressEvent changed.
        viewport()->unsetCursor();
    }
    FDrag = TDrag::None;
    event->accept();
}

void TLineChart::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QChartView::mouseDoubleClickEvent(event);
        return;
    }
    ResetZoom();
    event->accept();
}

QSize TLineChart::LayoutSize() const
{
    const QSize current = chart()->size().toSize();
    // A chart not yet shown reports a size of at most one pixel, so the default size is used.
    return current.width() > 1 && current.height() > 1 ? current : DefaultImageSize;
}

void TLineChart::Render(QPainter* painter, const QRectF& target, QSize layoutSize)
{
    if (layoutSize.isEmpty())
        layoutSize = LayoutSize();
    const QSizeF onScreen = chart()->size();
    // The chart is laid out at the requested size, so axes and labels fit that size, and is then
    // put back at its on-screen size.
    const bool relayout = onScreen != QSizeF(layoutSize);
    if (relayout)
        chart()->resize(layoutSize);
    // The layout-size area at the scene origin is scaled into target.
    scene()->render(painter, target, QRectF(QPointF(0, 0), QSizeF(layoutSize)));
    if (relayout)
        chart()->resize(onScreen);
}

QImage TLineChart::ToImage(QSize size)
{
    if (size.isEmpty())
        size = LayoutSize();
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage's pixels are uninitialised, so it is filled white first.
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // The layout size equals the image size, so the drawing is one pixel per pixel.
    Render(&painter, QRectF(QPointF(0, 0), QSizeF(size)), size);
    return image;
}

QString TLineChart::ToCsv() const
{
    QStringList header;
    qsizetype rows = 0;
    for (const TSeriesData& data : FSeries) {
        // Each series gets its own x column, titled with the shared x caption.
        header << XCaption() << data.Line->name();
        // The record count is that of the longest series.
        rows = std::max(rows, data.Points.size());
    }
    QString csv = CsvRecord(header);
    for (qsizetype row = 0; row < rows; ++row) {
        QStringList fields;
        for (const TSeriesData& data : FSeries) {
            if (row < data.Points.size())
                fields << CsvNumber(data.Points.at(row).x()) << CsvNumber(data.Points.at(row).y());
            else
                fields << QString() << QString();
        }
        csv += CsvRecord(fields);
    }
    return csv;
}

bool TLineChart::ExportPng(const QString& path, QString* error, QSize size)
{
    // The image is drawn before the file is opened. The lambda returns whether encoding the PNG
    // into the device succeeded.
    const QImage image = ToImage(size);
    return SaveFileAtomically(
        path, [&](QIODevice& device) { return image.save(&device, "PNG"); }, error);
}

bool TLineChart::ExportCsv(const QString& path, QString* error) const
{
    // The text is written as UTF-8.
    return SaveFileAtomically(path, ToCsv().toUtf8(), error);
}
