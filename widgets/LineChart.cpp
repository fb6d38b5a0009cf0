#include "widgets/LineChart.h"

#include "util/Csv.h"
#include "util/SaveFile.h"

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
const QSize DefaultImageSize(800, 600);

// A range a value axis can show: never empty.
std::pair<double, double> Widened(double min, double max)
{
    if (max > min)
        return {min, max};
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
    chart->addAxis(FAxisX, Qt::AlignBottom);
    chart->addAxis(FAxisY, Qt::AlignLeft);
    setRenderHint(QPainter::Antialiasing);
    setRubberBand(QChartView::NoRubberBand);
    ApplyHomeRanges();
}

int TLineChart::AddSeries(const QString& name, const QColor& color)
{
    auto* line = new QLineSeries;
    line->setName(name);
    chart()->addSeries(line);
    line->attachAxis(FAxisX);
    line->attachAxis(FAxisY);
    if (color.isValid()) {
        QPen pen = line->pen();
        pen.setColor(color);
        line->setPen(pen);
    }
    FSeries.append({line, {}, false});
    return SeriesCount() - 1;
}

QString TLineChart::SeriesName(int series) const
{
    return FSeries.at(series).Line->name();
}

void TLineChart::SetSeriesVisible(int series, bool visible)
{
    FSeries.at(series).Line->setVisible(visible);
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
    if (FUpdateDepth > 0 && --FUpdateDepth == 0)
        Flush();
}

void TLineChart::Append(int series, double x, double y)
{
    TSeriesData& data = FSeries[series];
    data.Points.append(QPointF(x, y));
    data.Dirty = true;
    if (FUpdateDepth == 0)
        Flush();
}

void TLineChart::AppendY(int series, double y)
{
    Append(series, static_cast<double>(FSeries.at(series).Points.size()), y);
}

void TLineChart::ClearSeries(int series)
{
    TSeriesData& data = FSeries[series];
    data.Points.clear();
    data.Dirty = true;
    if (FUpdateDepth == 0)
        Flush();
}

void TLineChart::Clear()
{
    BeginUpdate();
    for (int series = 0; series < SeriesCount(); ++series)
        ClearSeries(series);
    EndUpdate();
}

void TLineChart::Flush()
{
    bool changed = false;
    for (TSeriesData& data : FSeries) {
        if (!data.Dirty)
            continue;
        data.Line->replace(data.Points);
        data.Dirty = false;
        changed = true;
    }
    if (changed && !FZoomed)
        ApplyHomeRanges();
}

std::optional<std::pair<double, double>> TLineChart::DataRangeX() const
{
    std::optional<std::pair<double, double>> range;
    for (const TSeriesData& data : FSeries) {
        if (!data.Line->isVisible())
            continue;
        for (const QPointF& p : data.Points) {
            if (!range)
                range = std::pair(p.x(), p.x());
            range->first = std::min(range->first, p.x());
            range->second = std::max(range->second, p.x());
        }
    }
    return range;
}

std::optional<std::pair<double, double>> TLineChart::DataRangeY(double fromX, double toX) const
{
    std::optional<std::pair<double, double>> range;
    for (const TSeriesData& data : FSeries) {
        if (!data.Line->isVisible())
            continue;
        for (const QPointF& p : data.Points) {
            if (p.x() < fromX || p.x() > toX)
                continue;
            if (!range)
                range = std::pair(p.y(), p.y());
            range->first = std::min(range->first, p.y());
            range->second = std::max(range->second, p.y());
        }
    }
    if (range) {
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
    FFixedY.reset();
    if (!FZoomed) {
        ApplyHomeRanges();
        return;
    }
    if (const auto data = DataRangeY(FAxisX->min(), FAxisX->max())) {
        const auto y = Widened(data->first, data->second);
        FAxisY->setRange(y.first, y.second);
    }
}

QRectF TLineChart::PlotAreaInView() const
{
    return mapFromScene(chart()->mapToScene(chart()->plotArea())).boundingRect();
}

void TLineChart::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QChartView::mousePressEvent(event);
        return;
    }
    FDragStart = FDragLast = event->position().toPoint();
    if (event->modifiers() & Qt::ShiftModifier) {
        FDrag = TDrag::Pan;
        viewport()->setCursor(Qt::ClosedHandCursor);
    } else {
        FDrag = TDrag::Zoom;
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
        if (plot.width() > 0 && plot.height() > 0) {
            const double dx = (pos.x() - FDragLast.x()) * (FAxisX->max() - FAxisX->min()) / plot.width();
            const double dy = (pos.y() - FDragLast.y()) * (FAxisY->max() - FAxisY->min()) / plot.height();
            FAxisX->setRange(FAxisX->min() - dx, FAxisX->max() - dx);
            FAxisY->setRange(FAxisY->min() + dy, FAxisY->max() + dy);
            FZoomed = true;
        }
    } else {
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
        const QRectF band =
            QRectF(QRect(FDragStart, event->position().toPoint()).normalized()).intersected(plot);
        if (band.width() >= MinimumZoomDrag && band.height() >= MinimumZoomDrag) {
            const double xMin = FAxisX->min(), xSpan = FAxisX->max() - FAxisX->min();
            const double yMax = FAxisY->max(), ySpan = FAxisY->max() - FAxisY->min();
            FAxisX->setRange(xMin + (band.left() - plot.left()) / plot.width() * xSpan,
                             xMin + (band.right() - plot.left()) / plot.width() * xSpan);
            FAxisY->setRange(yMax - (band.bottom() - plot.top()) / plot.height() * ySpan,
                             yMax - (band.top() - plot.top()) / plot.height() * ySpan);
            FZoomed = true;
        }
    } else {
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
    return current.width() > 1 && current.height() > 1 ? current : DefaultImageSize;
}

void TLineChart::Render(QPainter* painter, const QRectF& target, QSize layoutSize)
{
    if (layoutSize.isEmpty())
        layoutSize = LayoutSize();
    const QSizeF onScreen = chart()->size();
    const bool relayout = onScreen != QSizeF(layoutSize);
    if (relayout)
        chart()->resize(layoutSize);
    scene()->render(painter, target, QRectF(QPointF(0, 0), QSizeF(layoutSize)));
    if (relayout)
        chart()->resize(onScreen);
}

QImage TLineChart::ToImage(QSize size)
{
    if (size.isEmpty())
        size = LayoutSize();
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    Render(&painter, QRectF(QPointF(0, 0), QSizeF(size)), size);
    return image;
}

QString TLineChart::ToCsv() const
{
    QStringList header;
    qsizetype rows = 0;
    for (const TSeriesData& data : FSeries) {
        header << XCaption() << data.Line->name();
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
    const QImage image = ToImage(size);
    return SaveFileAtomically(
        path, [&](QIODevice& device) { return image.save(&device, "PNG"); }, error);
}

bool TLineChart::ExportCsv(const QString& path, QString* error) const
{
    return SaveFileAtomically(path, ToCsv().toUtf8(), error);
}
