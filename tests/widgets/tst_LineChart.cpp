// The line chart as the panels use it: the oven's calibration plot (time in minutes against resistance),
// the degasser's vacuum plot without x values, the detector's scan with two series.
#include "widgets/LineChart.h"

#include <QFile>
#include <QImage>
#include <QLineSeries>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

// Each slot builds its own chart, so no test depends on the series, ranges or zoom state another
// one left behind.
class TestLineChart : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void appendsDrawnAtEndUpdate();
    void axesFollowDataOrStayFixed();
    void autoscale();
    void zoomPanAndReset();
    void clear();
    void longSeriesKeepPeaks();
    void exports();
};

void TestLineChart::appendsDrawnAtEndUpdate()
{
    TLineChart chart;
    const int sensor = chart.AddSeries("Sensor Resistance");
    QLineSeries* line = chart.Series(sensor);
    // Counts whole-series replacements; a count of one later shows the batch reached the drawn
    // series in a single push.
    QSignalSpy replaced(line, &QXYSeries::pointsReplaced);

    chart.BeginUpdate();
    // Updates nest: after these two begins, only the second EndUpdate below draws anything.
    chart.BeginUpdate();
    for (int i = 0; i < 4000; ++i)
        chart.Append(sensor, i / 60.0, 1000 + i % 7);
    chart.EndUpdate();
    // The inner EndUpdate leaves the drawn series empty, while Points already holds all 4000
    // readings.
    QCOMPARE(line->count(), 0);
    QCOMPARE(chart.Points(sensor).size(), 4000);
    chart.EndUpdate();
    QCOMPARE(line->count(), 4000);
    QCOMPARE(replaced.count(), 1);

    // Outside an update, each reading goes straight to the drawn series.
    chart.Append(sensor, 90.0, 1200);
    QCOMPARE(line->count(), 4001);
    QCOMPARE(replaced.count(), 1); // a single reading is added, not the whole series replaced

    const int vacuum = chart.AddSeries("Vacuum");
    {
        // While this guard lives the chart is inside an update; the readings are drawn once the
        // scope closes.
        TChartUpdate update(chart);
        // AppendY takes the point's index as x, so these readings land at x 0 and 1.
        chart.AppendY(vacuum, 800);
        chart.AppendY(vacuum, 790);
    }
    QCOMPARE(chart.Series(vacuum)->points(), (QList<QPointF>{{0, 800}, {1, 790}}));
}

void TestLineChart::axesFollowDataOrStayFixed()
{
    TLineChart chart;
    chart.SetXCaption("Wavelength [nm]");
    chart.SetYCaption("Signal");
    QCOMPARE(chart.XCaption(), QStringLiteral("Wavelength [nm]"));
    const int signal = chart.AddSeries("ScanLine_Signal", Qt::red);
    QCOMPARE(chart.Series(signal)->pen().color(), QColor(Qt::red));
    {
        TChartUpdate update(chart);
        for (int wl = 190; wl <= 800; ++wl)
            chart.Append(signal, wl, wl - 190);
    }
    // The x axis hugs the data exactly, from 190 to 800, while y gets a margin: the data span 0 to
    // 610, and the bounds allow less than a tenth of that span on either side.
    QCOMPARE(chart.XRange(), std::pair(190.0, 800.0));
    const auto [yMin, yMax] = chart.YRange();
    QVERIFY(yMin < 0 && yMin > -61);
    QVERIFY(yMax > 610 && yMax < 671);

    // A fixed x range holds even when a reading falls outside it.
    chart.SetXRange(150, 800);
    chart.Append(signal, 801, 0);
    QCOMPARE(chart.XRange(), std::pair(150.0, 800.0));

    chart.SetXFollowsData(true);
    QCOMPARE(chart.XRange(), std::pair(0.0, 801.0));
}

void TestLineChart::autoscale()
{
    TLineChart chart;
    const int vacuum = chart.AddSeries("Vacuum");
    // A fixed y range of 0 to 1000 holds while readings between 200 and 300 arrive.
    chart.SetYRange(0, 1000);
    {
        TChartUpdate update(chart);
        for (int i = 0; i <= 100; ++i)
            chart.AppendY(vacuum, i < 50 ? 200 : 300);
    }
    QCOMPARE(chart.YRange(), std::pair(0.0, 1000.0));
    chart.Autoscale();
    // Autoscale adds 5% of the span on each side: data from 200 to 300 span 100, so the range is
    // 195 to 305.
    QCOMPARE(chart.YRange(), std::pair(195.0, 305.0));
    // From now on the y axis follows the data.
    chart.AppendY(vacuum, 400);
    // With 400 added the data span 200, and 5% of that gives 190 to 410.
    QCOMPARE(chart.YRange(), std::pair(190.0, 410.0));
}

void TestLineChart::zoomPanAndReset()
{
    TLineChart chart;
    const int series = chart.AddSeries("Sensor Resistance");
    {
        TChartUpdate update(chart);
        for (int i = 0; i <= 100; ++i)
            chart.Append(series, i, i);
    }
    // The chart is shown so that mouse positions on the viewport map to data values.
    chart.resize(600, 400);
    chart.show();
    QVERIFY(QTest::qWaitForWindowExposed(&chart));
    const auto homeX = chart.XRange();
    const auto homeY = chart.YRange();
    QWidget* viewport = chart.viewport();

    // Dragging from (200,100) to (300,200) draws a box and zooms both axes to it.
    QTest::mousePress(viewport, Qt::LeftButton, {}, {200, 100});
    QTest::mouseMove(viewport, {300, 200});
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, {300, 200});
    QVERIFY(chart.IsZoomed());
    const auto zoomedX = chart.XRange();
    QVERIFY(zoomedX.first > homeX.first && zoomedX.second < homeX.second);
    QVERIFY(chart.YRange().second < homeY.second);

    // New data do not move a zoomed view.
    chart.Append(series, 200, 200);
    QCOMPARE(chart.XRange(), zoomedX);

    const double span = zoomedX.second - zoomedX.first;
    // A shift-drag pans: moving the mouse 50 px to the left shifts the view to higher x and keeps
    // its width.
    QTest::mousePress(viewport, Qt::LeftButton, Qt::ShiftModifier, {300, 200});
    QTest::mouseMove(viewport, {250, 200});
    QTest::mouseRelease(viewport, Qt::LeftButton, Qt::ShiftModifier, {250, 200});
    QVERIFY(chart.XRange().first > zoomedX.first);
    QVERIFY(qAbs(chart.XRange().second - chart.XRange().first - span) < 1e-9);

    QTest::mouseDClick(viewport, Qt::LeftButton, {}, {5, 5});
    QVERIFY(!chart.IsZoomed());
    // A double click resets the view, and the home range now ends at 200 because of the point
    // added while zoomed.
    QCOMPARE(chart.XRange(), std::pair(0.0, 200.0));

    // A click is not a zoom.
    QTest::mouseClick(viewport, Qt::LeftButton, {}, {200, 100});
    QVERIFY(!chart.IsZoomed());
}

void TestLineChart::clear()
{
    TLineChart chart;
    const int signal = chart.AddSeries("CalibLine_Sig");
    const int reference = chart.AddSeries("CalibLine_Ref");
    chart.AppendY(signal, 5);
    chart.AppendY(reference, 7);
    // ClearSeries empties only the series it is given; the signal series keeps its point.
    chart.ClearSeries(reference);
    QCOMPARE(chart.Points(signal).size(), 1);
    QCOMPARE(chart.Series(reference)->count(), 0);
    chart.Clear();
    QCOMPARE(chart.Series(signal)->count(), 0);
    QVERIFY(chart.Points(signal).isEmpty());
    // After Clear, with no data at all, the x range falls back to 0 to 1.
    QCOMPARE(chart.XRange(), std::pair(0.0, 1.0));
    chart.AppendY(signal, 9);
    // AppendY counts from index 0 again after Clear.
    QCOMPARE(chart.Points(signal).first(), QPointF(0, 9));
}

void TestLineChart::longSeriesKeepPeaks()
{
    TLineChart chart;
    const int vacuum = chart.AddSeries("Vacuum");
    {
        TChartUpdate batch(chart);
        // 20000 readings with a single peak of 5000 at x 12345.
        for (int i = 0; i < 20000; ++i)
            chart.Append(vacuum, i, i == 12345 ? 5000 : 800 + i % 3);
    }
    QLineSeries* line = chart.Series(vacuum);
    auto hasPoint = [line](QPointF p) { return line->points().contains(p); };
    // The drawn series is thinned to at most 4096 points, yet the peak and the first point
    // survive.
    QVERIFY(line->count() <= 4096);
    QVERIFY(hasPoint({12345, 5000}));
    QVERIFY(hasPoint({0, 800}));
    // Readings added outside a batch keep the limit, and the new low of -100 at x 20050 is drawn.
    for (int i = 20000; i < 20100; ++i)
        chart.Append(vacuum, i, i == 20050 ? -100 : 800);
    QVERIFY(hasPoint({20050, -100}));
    QVERIFY(line->count() <= 4096);
    QCOMPARE(chart.Points(vacuum).size(), 20100); // the data itself is kept whole, for the export
    // The y range follows all the kept data plus a margin, so it goes past both -100 and 5000.
    QCOMPARE(chart.YRange().first < -100, true);
    QCOMPARE(chart.YRange().second > 5000, true);
    chart.ClearSeries(vacuum);
    QCOMPARE(line->count(), 0);
    // After ClearSeries the next reading is drawn as it is.
    chart.Append(vacuum, 0, 1);
    QCOMPARE(line->points(), (QList<QPointF>{{0, 1}}));
}

void TestLineChart::exports()
{
    QTemporaryDir dir;
    TLineChart chart;
    chart.SetXCaption("Time");
    const int signal = chart.AddSeries("Signal", Qt::red);
    const int reference = chart.AddSeries("Reference, raw");
    // Hiding a series does not drop it from the export.
    chart.SetSeriesVisible(reference, false);
    chart.Append(signal, 0, 1.5);
    chart.Append(signal, 0.25, -2);
    chart.AppendY(reference, 1e6);

    // Each series adds an x column, headed with the x caption, and a y column. "Reference, raw" is
    // quoted because it holds a comma, 1e6 is written without an exponent, and where the shorter
    // series has run out its fields are left empty.
    QCOMPARE(chart.ToCsv(), QStringLiteral("Time,Signal,Time,\"Reference, raw\"\r\n"
                                           "0,1.5,0,1000000\r\n"
                                           "0.25,-2,,\r\n"));
    QString error;
    const QString csvPath = dir.filePath("chart.csv");
    QVERIFY2(chart.ExportCsv(csvPath, &error), qPrintable(error));
    QFile csv(csvPath);
    QVERIFY(csv.open(QIODevice::ReadOnly));
    // The file must hold exactly the text that ToCsv gives.
    QCOMPARE(QString::fromUtf8(csv.readAll()), chart.ToCsv());

    const QString pngPath = dir.filePath("chart.png");
    // The image is drawn at the size asked for, not at the widget's size.
    QVERIFY2(chart.ExportPng(pngPath, &error, QSize(640, 480)), qPrintable(error));
    const QImage image(pngPath);
    QCOMPARE(image.size(), QSize(640, 480));
    bool hasRed = false;
    // Searches for a strongly red pixel, which must come from the series drawn in Qt::red.
    for (int y = 0; y < image.height() && !hasRed; ++y) {
        for (int x = 0; x < image.width() && !hasRed; ++x) {
            const QColor c = image.pixelColor(x, y);
            hasRed = c.red() > 200 && c.green() < 80 && c.blue() < 80;
        }
    }
    QVERIFY2(hasRed, "the red series is drawn");
    // Writing into a folder that does not exist must fail.
    QVERIFY(!chart.ExportPng(dir.filePath("missing/chart.png"), &error));
}

QTEST_MAIN(TestLineChart)
#include "tst_LineChart.moc"
