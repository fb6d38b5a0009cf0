// Stand-in for TRtGraph2D: a line chart (Qt Charts) with named line series, x and y axis captions,
// zoom by dragging a rectangle with the left button, panning by Shift + left-button drag, zoom reset by a
// double click or ResetZoom(), fit of the y axis to the data (Autoscale), batched appends, and export of
// the picture (PNG) and of the data (CSV). A single append costs the same whatever the points already held.
//
// The chart holds the data (the Delphi panels' growing vectors Data_X, Data_Sensor, ...): one list of
// points per series. Appends between BeginUpdate() and EndUpdate() only go to that list; the series on
// screen is replaced once, at the outermost EndUpdate(), so thousands of points cost one redraw.
// An append outside BeginUpdate/EndUpdate is drawn at once.
//
// Axis ranges: each axis either follows the data (the default) or has a fixed range (SetXRange,
// SetYRange). A zoom or pan by the user freezes both axes until ResetZoom() or a double click.
#pragma once

#include <QChartView>
#include <QList>
#include <QPointF>

#include <optional>
#include <utility>

class QLineSeries;
class QRubberBand;
class QValueAxis;

class TLineChart : public QChartView
{
    Q_OBJECT
public:
    explicit TLineChart(QWidget* parent = nullptr);

    // Returns the index of the new series. An invalid colour takes the theme's next colour.
    int AddSeries(const QString& name, const QColor& color = {});
    int SeriesCount() const { return static_cast<int>(FSeries.size()); }
    QString SeriesName(int series) const;
    // A hidden series keeps its data (and is exported) but is not drawn and not fitted.
    void SetSeriesVisible(int series, bool visible);
    QLineSeries* Series(int series) const { return FSeries.at(series).Line; }

    QString XCaption() const;
    void SetXCaption(const QString& caption);
    QString YCaption() const;
    void SetYCaption(const QString& caption);
    void SetLegendVisible(bool visible);

    void SetXRange(double min, double max);
    // `fromZero`: the range starts at 0 (or lower, for negative data), as for time and index axes whose
    // "Unzoom" shows the plot from x = 0.
    void SetXFollowsData(bool fromZero = false);
    void SetYRange(double min, double max);
    void SetYFollowsData();
    // The ranges shown now.
    std::pair<double, double> XRange() const;
    std::pair<double, double> YRange() const;

    // Nested pairs are allowed; the chart is redrawn at the outermost EndUpdate().
    void BeginUpdate();
    void EndUpdate();
    void Append(int series, double x, double y);
    // For a series without x values: the point goes to x = its index in the series.
    void AppendY(int series, double y);
    void ClearSeries(int series);
    // Empties every series.
    void Clear();
    // The data of a series, appends not yet drawn included.
    const QList<QPointF>& Points(int series) const { return FSeries.at(series).Points; }

    bool IsZoomed() const { return FZoomed; }
    // Back to the ranges of the axes' modes (fixed range or following the data).
    void ResetZoom();
    // Fits the y axis to the data and lets it follow the data from now on; while zoomed, to the data
    // inside the x range shown, and the zoom stays.
    void Autoscale();

    // The chart drawn at `size` pixels (default: its size on screen, 800 x 600 before it was shown).
    QImage ToImage(QSize size = {});
    // Draws the chart into `target` of any paint device (a report page), laid out at `layoutSize`.
    void Render(QPainter* painter, const QRectF& target, QSize layoutSize = {});
    // Header: per series the x caption and the series name; then one record per point index with
    // x and y of every series (empty where a series has fewer points). Numbers in C locale.
    QString ToCsv() const;
    // Written atomically (QSaveFile); false and the reason in `error` when it cannot be written.
    bool ExportPng(const QString& path, QString* error = nullptr, QSize size = {});
    bool ExportCsv(const QString& path, QString* error = nullptr) const;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    // Extremes of a series' points, kept up to date on every append so that fitting the axes never
    // rescans the data.
    struct TBounds
    {
        double MinX, MaxX, MinY, MaxY;
        void Include(const QPointF& p);
    };
    // The series on screen holds the points themselves up to MaxShownPoints; beyond, the lowest and the
    // highest point of each bucket of Bucket points (buckets double as the data grows), so that drawing
    // and appending cost the same at 100 000 points as at 4 000, and no peak is lost.
    struct TSeriesData
    {
        QLineSeries* Line = nullptr;
        QList<QPointF> Points;
        std::optional<TBounds> Bounds;
        QList<QPointF> Shown;          // what Line holds
        qsizetype Bucket = 1;          // points per bucket of Shown
        qsizetype LastBucketShown = 0; // points at the end of Shown that stand for the last bucket
        qsizetype Drawn = 0;           // points of Points that Shown stands for
        bool NeedsRebuild = false;     // cleared since the last draw
    };
    static constexpr qsizetype MaxShownPoints = 4096;
    static void Rebuild(TSeriesData& data);
    static void AddLastPoint(TSeriesData& data);
    enum class TDrag
    {
        None,
        Zoom,
        Pan
    };

    void Flush();
    void ApplyHomeRanges();
    std::optional<std::pair<double, double>> DataRangeX() const;
    std::optional<std::pair<double, double>> DataRangeY(double fromX, double toX) const;
    QRectF PlotAreaInView() const;
    QSize LayoutSize() const;

    QValueAxis* FAxisX;
    QValueAxis* FAxisY;
    QList<TSeriesData> FSeries;
    std::optional<std::pair<double, double>> FFixedX;
    bool FXFromZero = false;
    std::optional<std::pair<double, double>> FFixedY;
    int FUpdateDepth = 0;
    bool FZoomed = false;

    TDrag FDrag = TDrag::None;
    QPoint FDragStart;
    QPoint FDragLast;
    QRubberBand* FBand = nullptr;
};

// BeginUpdate() on construction, EndUpdate() on destruction.
class TChartUpdate
{
public:
    explicit TChartUpdate(TLineChart& chart) : FChart(chart) { FChart.BeginUpdate(); }
    ~TChartUpdate() { FChart.EndUpdate(); }
    TChartUpdate(const TChartUpdate&) = delete;
    TChartUpdate& operator=(const TChartUpdate&) = delete;

private:
    TLineChart& FChart;
};
