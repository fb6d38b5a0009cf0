// The detector's sections of the test protocol: the three settings blocks and the spectrum scan, on the
// recording canvas, in the data file, and in the PDF that orvan-cli writes.
#include "ReportTestKit.h"
#include "reports/ScanChart.h"

#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {

using namespace ReportTestKit;

// The rows' x: L + 870.
constexpr int X = 1070;

// Decimal texts as the panel shows them, from which rows_data's raw fields follow. 7550 is 0x1D7E,
// 22000 is 0x55F0, and 12.5 ms in tenths is 125 = 0x007D. 395 is 0x018B, 312 is 0x138 and 85 is
// 0x55.
TK6040_Params SomeParams()
{
    TK6040_Params params;
    params.u16_DAC_Offset_Zero_1 = QStringLiteral("7550");
    params.u16_DAC_Offset_Span_1 = QStringLiteral("22000");
    params.u16_DAC_Offset_Zero_2 = QStringLiteral("7551");
    params.u16_DAC_Offset_Span_2 = QStringLiteral("22001");
    params.u16_Integration_Time = QStringLiteral("12.5");
    params.u16_FilterWL = QStringLiteral("395");
    params.u32_Runtime_D2 = QStringLiteral("1.4");
    params.u32_Ignitions_D2 = QStringLiteral("312");
    params.u32_Energy_D2 = QStringLiteral("85");
    return params;
}

// A scan with a signal peak at 486 nm and a flat reference.
TK6040_Scan SomeScan()
{
    TK6040_Scan scan;
    // 612 points, one per nanometre from 190 at k = 0 to 801. The signal is 2000 only at k = 296
    // (486 nm) and 500 elsewhere; the reference is 1000 throughout. Each point is 8 zero-padded
    // hex digits: reference digits stay lower case, signal digits are upper-cased.
    for (int k = 0; k < 612; ++k) {
        scan.RefData << QStringLiteral("%1").arg(1000, 8, 16, QLatin1Char('0'));
        scan.SignalData
            << QStringLiteral("%1").arg(190 + k == 486 ? 2000 : 500, 8, 16, QLatin1Char('0')).toUpper();
    }
    return scan;
}

// Lays out the K6040 report into the recording canvas held in TRendered. Margins are left, top,
// right and bottom in millimetres, at ten canvas units each. The default 20 mm left margin is the
// L = 200 in X, and a 15 mm larger top margin is scanSection's shift of 150.
std::unique_ptr<TRendered> Render(const TK6040_Params& params, const TK6040_Scan& scan = {},
                                  QMarginsF margins = QMarginsF(20, 10, 10, 15))
{
    auto rendered = std::make_unique<TRendered>();
    rendered->Page.ActiveInstrument = aiK6040;
    rendered->Page.ReportData.K6040Params = params;
    rendered->Page.ReportData.K6040Scan = scan;
    rendered->Page.PageSetup.setMargins(margins);
    rendered->Page.GeneratePages(rendered->Canvas);
    return rendered;
}

// Returns the one text op with exactly this text. It returns nothing if the text appears zero
// times or more than once, so a label drawn twice also fails.
std::optional<TDrawOp> OnlyText(const TRecordingCanvas& canvas, const QString& text)
{
    const QList<TDrawOp> ops = canvas.TextOps(text);
    if (ops.size() != 1)
        return std::nullopt;
    return ops.first();
}

// Counts only pixels exactly equal to the colour, so blended edge pixels are not counted.
int CountColour(const QImage& image, const QColor& colour)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            count += image.pixelColor(x, y) == colour ? 1 : 0;
    }
    return count;
}

} // namespace

class TestReportK6040 : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void blocksAndFrames();
    void rows_data();
    void rows();
    void runtimeRawField_data();
    void runtimeRawField();
    void emptyRecord();
    void scanSection_data();
    void scanSection();
    void scanPicture();
    void scanView();
    void dataFile();
    void dataFileRefusals_data();
    void dataFileRefusals();
    void pdfFromTheCommandLine();
};

void TestReportK6040::initTestCase()
{
    // The C locale gives a point as the decimal separator and no group separators, matching texts
    // such as "12.5" and "1.4 h".
    QLocale::setDefault(QLocale::c());
}

void TestReportK6040::blocksAndFrames()
{
    const auto r = Render(SomeParams());
    // Title bars and frames from xs = L + 850 to R.
    const std::tuple<const char*, TPageRect, TPageRect> blocks[] = {
        {"DAC OFFSET PARAMETERS", {1050, 280, 2000, 330}, {1050, 340, 2000, 570}},
        {"CALIBRATION DATA", {1050, 590, 2000, 640}, {1050, 650, 2000, 770}},
        {"D2-LAMP DATA", {1050, 790, 2000, 840}, {1050, 850, 2000, 1020}},
    };
    // Each bar is 50 units high and its frame starts 10 below it. The centring checks compare sums
    // of opposite edges within 2, which allows the text's centre to sit 1 unit off the bar's.
    for (const auto& [title, bar, frame] : blocks) {
        QVERIFY2(HasRect(r->Canvas, bar, false), title);
        QVERIFY2(HasRect(r->Canvas, frame, false), title);
        const std::optional<TDrawOp> text = OnlyText(r->Canvas, QLatin1String(title));
        QVERIFY(text);
        QCOMPARE(text->Font.Size, 10.0);
        QVERIFY(text->Font.Bold);
        // Centred both ways in its bar.
        QVERIFY(qAbs((text->Rect.Left + text->Rect.Right) - (bar.Left + bar.Right)) <= 2);
        QVERIFY(qAbs((text->Rect.Top + text->Rect.Bottom) - (bar.Top + bar.Bottom)) <= 2);
    }
}

void TestReportK6040::rows_data()
{
    // Per row: the label and its top y, the value as shown with its unit, and where its grey field
    // starts relative to X. Then the raw text, the right edge of its field, and whether that text
    // is left-aligned.
    QTest::addColumn<QString>("label");
    QTest::addColumn<int>("y");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<int>("valueLeft");
    QTest::addColumn<QString>("raw");
    QTest::addColumn<int>("rawRight"); // of the grey field
    QTest::addColumn<bool>("rawLeftAligned");
    // Rows 20 below their frame's top, then every 50.
    QTest::newRow("offset-0 channel 1")
        << "Offset-0 (Channel-1):" << 360 << "7550" << 390 << "[0x1D7E]" << 750 << false;
    QTest::newRow("span channel 1, no colon")
        << "Offset-Span (Channel-1)" << 410 << "22000" << 390 << "[0x55F0]" << 750 << false;
    QTest::newRow("offset-0 channel 2")
        << "Offset-0 (Channel-2):" << 460 << "7551" << 390 << "[0x1D7F]" << 750 << false;
    QTest::newRow("span channel 2") << "Offset-Span (Channel-2):" << 510 << "22001" << 390 << "[0x55F1]"
                                    << 750 << false;
    // The calibration and lamp blocks use a wider value field starting at X + 320 instead of X +
    // 390. Their frames start at 650 and 850, so their first rows are at 670 and 870.
    QTest::newRow("integration time")
        << "Integration Time:" << 670 << "12.5 msec." << 320 << "[0x007D]" << 750 << false;
    QTest::newRow("cut-off filter") << "Cut-Off Filter Wavelength:" << 720 << "395 nm" << 320 << "[0x018B]"
                                    << 750 << false;
    // 32-bit raw fields are wider, reaching X + 840, and their text is left-aligned at X + 600.
    // 16-bit raw text ends at X + 740.
    QTest::newRow("runtime") << "D2-Lamp Runtime:" << 870 << "1.4 h" << 320 << "[0x000013B0]" << 840 << true;
    QTest::newRow("ignitions") << "D2-Lamp Ignitions:" << 920 << "312 x" << 320 << "[0x00000138]" << 840
                               << true;
    QTest::newRow("energy 85") << "D2-Lamp Energy:" << 970 << "85 %" << 320 << "[0x00000055]" << 840 << true;
}

void TestReportK6040::rows()
{
    QFETCH(QString, label);
    QFETCH(int, y);
    QFETCH(QString, shown);
    QFETCH(int, valueLeft);
    QFETCH(QString, raw);
    QFETCH(int, rawRight);
    QFETCH(bool, rawLeftAligned);
    const auto r = Render(SomeParams());
    const std::optional<TDrawOp> labelOp = OnlyText(r->Canvas, label);
    QVERIFY(labelOp);
    QCOMPARE(labelOp->Rect.Left, X);
    QCOMPARE(labelOp->Rect.Top, y);
    QCOMPARE(labelOp->Font, (TPageFont{"Arial", 8, false, Qt::black}));

    // The value field runs from X + valueLeft to X + 510 and is 35 high. The value is
    // right-aligned 10 inside it, at X + 500.
    QVERIFY(HasRect(r->Canvas, TPageRect{X + valueLeft, y, X + 510, y + 35}, true));
    const std::optional<TDrawOp> value = OnlyText(r->Canvas, shown);
    QVERIFY2(value, qPrintable(shown));
    QCOMPARE(value->Rect.Right, X + 500);
    QCOMPARE(value->Rect.Top, y);
    QCOMPARE(value->Font, (TPageFont{"Arial", 8, true, Qt::black}));

    // Every raw field starts at X + 590; only its right edge depends on the register's width.
    QVERIFY(HasRect(r->Canvas, TPageRect{X + 590, y, X + rawRight, y + 35}, true));
    const std::optional<TDrawOp> rawOp = OnlyText(r->Canvas, raw);
    QVERIFY2(rawOp, qPrintable(raw));
    // Left-aligned raw text is checked by its left edge and right-aligned text by its right, 10
    // inside the field in either case.
    if (rawLeftAligned)
        QCOMPARE(rawOp->Rect.Left, X + 600);
    else
        QCOMPARE(rawOp->Rect.Right, X + 740);
    QCOMPARE(rawOp->Rect.Top, y);
    QCOMPARE(rawOp->Font, (TPageFont{"Courier New", 8, true, Qt::black}));
}

void TestReportK6040::runtimeRawField_data()
{
    QTest::addColumn<QString>("digits");
    QTest::addColumn<QString>("raw");
    // 5000 s shows as 1.4 h; the register's own digits print as they are.
    QTest::newRow("register digits") << "00001388"
                                     << "[0x00001388]";
    // Fewer than 8 digits are zero-padded on the left, so 1388 prints as 0x00001388.
    QTest::newRow("short digits") << "1388"
                                  << "[0x00001388]";
    // Without them (a data file that has only the hours) the hours are rebuilt, good to 0.1 h.
    QTest::newRow("rebuilt from the hours") << ""
                                            << "[0x000013B0]";
}

void TestReportK6040::runtimeRawField()
{
    QFETCH(QString, digits);
    QFETCH(QString, raw);
    TK6040_Params params = SomeParams();
    // Only the raw digits change between rows. With them empty, the field is rebuilt from 1.4 h as
    // 1.4 × 3600 = 5040 s, 0x13B0, not the 5000 s the register held.
    params.Raw.u32_Runtime_D2 = digits;
    const auto r = Render(params);
    // The shown hours are the same in every row, so the digits affect only the raw field.
    QVERIFY(OnlyText(r->Canvas, "1.4 h"));
    const std::optional<TDrawOp> op = OnlyText(r->Canvas, raw);
    QVERIFY(op);
    QCOMPARE(op->Rect.Left, X + 600);
}

void TestReportK6040::emptyRecord()
{
    // With a default record, labels are still drawn once each and the value fields keep their
    // place.
    const auto r = Render(TK6040_Params());
    for (const char* label :
         {"Offset-0 (Channel-1):", "Offset-Span (Channel-2):", "Integration Time:", "D2-Lamp Energy:"})
        QVERIFY(OnlyText(r->Canvas, QLatin1String(label)));
    // Grey fields without values: neither a lonely unit nor a raw field of nothing.
    QVERIFY(HasRect(r->Canvas, TPageRect{X + 320, 970, X + 510, 1005}, true));
    // Scans every text op: no raw field starting "[0x" may appear, and no unit may stand without
    // its number.
    for (const TDrawOp& op : r->Canvas.Ops()) {
        if (op.Kind == TDrawOp::opText) {
            QVERIFY2(!op.Text.startsWith("[0x"), qPrintable(op.Text));
            QVERIFY2(!op.Text.endsWith(" msec.") && op.Text != " h", qPrintable(op.Text));
        }
    }
}

void TestReportK6040::scanSection_data()
{
    QTest::addColumn<double>("top");
    QTest::addColumn<int>("shift");
    QTest::newRow("default top margin") << 10.0 << 0;
    // The section moves with the top margin, as the blocks above it do.
    QTest::newRow("top margin 25 mm") << 25.0 << 150;
}

void TestReportK6040::scanSection()
{
    QFETCH(double, top);
    QFETCH(int, shift);
    const auto r = Render(SomeParams(), SomeScan(), QMarginsF(20, top, 10, 15));
    // The title bar spans from the left margin at 200 to 2000. The frame's bottom stays at 2380
    // while its top follows the margin, so a larger top margin shortens the frame and the chart
    // inside it.
    QVERIFY(HasRect(r->Canvas, TPageRect{200, 1050 + shift, 2000, 1100 + shift}, false));
    QVERIFY(HasRect(r->Canvas, TPageRect{200, 1110 + shift, 2000, 2380}, false));
    const std::optional<TDrawOp> title = OnlyText(r->Canvas, "SPECTRUM SCAN");
    QVERIFY(title);
    QCOMPARE(title->Font, (TPageFont{"Arial", 10, true, Qt::black}));
    QList<TDrawOp> pictures;
    for (const TDrawOp& op : r->Canvas.Ops()) {
        if (op.Kind == TDrawOp::opPicture)
            pictures << op;
    }
    QCOMPARE(pictures.size(), 2); // the logo and the chart
    // 178 by 125 mm with the default page: x 210 to 1990, y 1120 to 2370.
    QCOMPARE(pictures.last().Rect, (TPageRect{210, 1120 + shift, 1990, 2370}));
    // The settings blocks follow the margin too.
    QCOMPARE(OnlyText(r->Canvas, "Offset-0 (Channel-1):")->Rect.Top, 360 + shift);
}

void TestReportK6040::scanPicture()
{
    const QColor red(Qt::red);
    const QColor navy(0, 0, 128);
    // DrawScanChart returns an image of exactly the requested pixel size, and both curve colours
    // must cover many pixels.
    const QImage chart = DrawScanChart(SomeScan(), QSize(1780, 1250));
    QCOMPARE(chart.size(), QSize(1780, 1250));
    QVERIFY(CountColour(chart, red) > 500);
    QVERIFY(CountColour(chart, navy) > 500);

    // A chart that was never filled: axes and legend, no curves.
    const QImage empty = DrawScanChart(TK6040_Scan(), QSize(1780, 1250));
    // Axes are drawn black even without data; the red legend line alone stays under 400 pixels.
    QVERIFY(CountColour(empty, Qt::black) > 1000);
    const int legend = CountColour(empty, red);
    QVERIFY(legend > 0 && legend < 400); // the legend's short line only

    // Zoomed to 480..492 nm: the peak at 486 nm fills the middle of the plot.
    TK6040_Scan zoomed = SomeScan();
    // The fields are XMin, XMax, YMin and YMax, as scanView compares them. A y range of 400 to
    // 2100 puts the peak of 2000 near the top of the plot.
    zoomed.View = TScanView{480, 492, 400, 2100};
    const QImage close = DrawScanChart(zoomed, QSize(1780, 1250));
    int peakColumn = -1;
    // Scans rows 100 to 299 from the top for a red pixel between x 200 and 1739, stopping at the
    // first row that has one. That column must fall in the middle band of the 1780-wide image.
    for (int y = 100; y < 300 && peakColumn < 0; ++y) {
        for (int x = 200; x < 1740; ++x) {
            if (close.pixelColor(x, y) == red) {
                peakColumn = x;
                break;
            }
        }
    }
    QVERIFY(peakColumn > 800 && peakColumn < 1200);
}

void TestReportK6040::scanView()
{
    // Without data and without a view, the chart shows 150 to 800 nm and 0 to 1.
    QCOMPARE(ScanChartView(TK6040_Scan()), (TScanView{150, 800, 0, 1}));
    // x stays at 150 to 800 whatever the points hold. y spans the data, 500 to 2000, padded by 5 %
    // of its 1500 range on each side: 425 to 2075.
    const TScanView fitted = ScanChartView(SomeScan());
    QCOMPARE(fitted.XMin, 150.0);
    QCOMPARE(fitted.XMax, 800.0);
    QCOMPARE(fitted.YMin, 500 - 1500 * 0.05);
    QCOMPARE(fitted.YMax, 2000 + 1500 * 0.05);
    TK6040_Scan zoomed;
    zoomed.View = TScanView{300, 400, 5, 6};
    // A view given in the data is used unchanged.
    QCOMPARE(ScanChartView(zoomed), (TScanView{300, 400, 5, 6}));
}

void TestReportK6040::dataFile()
{
    const QByteArray json = R"({
        "detector": {"u16_DAC_Offset_Span_1": "22000", "u16_Integration_Time": "12.5", "u32_Runtime_D2": "1.4",
                     "raw": {"u32_Runtime_D2": "00001388", "u16_Integration_Time": "7d"}},
        "scan": {"RefData": ["0000A1B2", "", "ffff0000"], "SignalData": ["00010000"],
                 "view": {"x": [190, 300], "y": [0, 70000]}}
    })";
    QString error;
    const std::optional<TReportData> data = ReadReportJson(json, error);
    QVERIFY2(data, qPrintable(error));
    // Detector values keep their text as given. Raw "7d" and scan point "ffff0000" come back
    // upper-cased, an empty scan point stays an empty entry, and an absent field stays empty.
    QCOMPARE(data->K6040Params.u16_DAC_Offset_Span_1, QStringLiteral("22000"));
    QCOMPARE(data->K6040Params.u32_Runtime_D2, QStringLiteral("1.4"));
    QCOMPARE(data->K6040Params.Raw.u32_Runtime_D2, QStringLiteral("00001388"));
    QCOMPARE(data->K6040Params.Raw.u16_Integration_Time, QStringLiteral("7D"));
    QVERIFY(data->K6040Params.u16_FilterWL.isEmpty());
    QCOMPARE(data->K6040Scan.RefData, (QStringList{"0000A1B2", "", "FFFF0000"}));
    QCOMPARE(data->K6040Scan.SignalData, QStringList{"00010000"});
    QCOMPARE(data->K6040Scan.View, std::optional<TScanView>(TScanView{190, 300, 0, 70000}));
    QVERIFY(ReadReportJson("{}", error)->K6040Scan.RefData.isEmpty());
}

void TestReportK6040::dataFileRefusals_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("reason");
    // Each reason is the start of the message, since dataFileRefusals checks with startsWith; the
    // field's path must come first.
    QTest::newRow("misspelt parameter")
        << QByteArray(R"({"detector": {"u16_FilterWl": "395"}})") << "detector: unknown key \"u16_FilterWl\"";
    QTest::newRow("number instead of text")
        << QByteArray(R"({"detector": {"u16_FilterWL": 395}})") << "detector.u16_FilterWL must be a string";
    QTest::newRow("bidirectional control") << QByteArray("{\"detector\": {\"u32_Energy_D2\": \"8\\u202e5\"}}")
                                           << "detector.u32_Energy_D2 holds U+202E";
    QTest::newRow("raw digits too long")
        << QByteArray(R"({"detector": {"raw": {"u16_FilterWL": "0000018B"}}})")
        << "detector.raw.u16_FilterWL must be 1 to 4 hex digits";
    QTest::newRow("raw not hex") << QByteArray(R"({"detector": {"raw": {"u32_Energy_D2": "85%"}}})")
                                 << "detector.raw.u32_Energy_D2 must be 1 to 8 hex digits";
    // A scan point must be 8 hex digits or empty. Seven digits or a JSON number refuse the whole
    // array.
    QTest::newRow("scan value of 7 digits")
        << QByteArray(R"({"scan": {"RefData": ["0000A1B"]}})") << "scan.RefData must be an array";
    QTest::newRow("scan value a number")
        << QByteArray(R"({"scan": {"SignalData": [41394]}})") << "scan.SignalData must be an array";
    // A view range of zero width is refused, and a view must give both axes.
    QTest::newRow("empty view range") << QByteArray(R"({"scan": {"view": {"x": [300, 300], "y": [0, 1]}}})")
                                      << "scan.view.x must be [lowest, highest]";
    QTest::newRow("view without y") << QByteArray(R"({"scan": {"view": {"x": [190, 800]}}})")
                                    << "scan.view.y must be [lowest, highest]";
    QTest::newRow("scan not an object") << QByteArray(R"({"scan": []})") << "scan must be a JSON object";
}

void TestReportK6040::dataFileRefusals()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, reason);
    QString error;
    QVERIFY(!ReadReportJson(json, error));
    QVERIFY2(error.startsWith(reason), qPrintable(error));
}

void TestReportK6040::pdfFromTheCommandLine()
{
    // The test is skipped, not failed, where pdftotext cannot be found.
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        QSKIP("pdftotext (Debian package poppler-utils) is needed to read the text back from the PDF");
    QTemporaryDir dir;
    const QString data = dir.filePath("detector.json");
    QFile file(data);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The file gives no raw Integration_Time, so [0x007D] must be rebuilt from 12.5. The runtime's
    // raw digits are given, so 0x00001388 prints as it is.
    file.write(R"({"identity": {"ManufacturerDeviceID": "DET-01", "Serial": "00012", "Options": "0001"},
        "detector": {"u16_DAC_Offset_Zero_1": "7550", "u16_DAC_Offset_Span_1": "22000",
                     "u16_Integration_Time": "12.5", "u32_Energy_D2": "85", "u32_Runtime_D2": "1.4",
                     "raw": {"u32_Runtime_D2": "00001388"}},
        "scan": {"RefData": ["000003E8", "000003E8", "000003E8"], "SignalData": ["000001F4", "000007D0"]}})");
    file.close();
    const QString pdf = dir.filePath("detector.pdf");
    QProcess cli;
    // Runs the command-line build as a child process, allowing 30 s, and requires exit code 0
    // before reading the PDF's words.
    cli.start(QStringLiteral(ORVAN_CLI_PATH), {"report", "--kind", "K6040", "--data", data, "--pdf", pdf});
    QVERIFY(cli.waitForFinished(30000));
    QCOMPARE(cli.exitCode(), 0);
    const QList<TWord> words = Words(pdf);
    // (text, left or right edge, top); a negative x is a right edge.
    const std::tuple<const char*, int, int> expected[] = {
        {"Offset-0", X, 360},
        {"22000", -(X + 500), 410},
        {"[0x55F0]", -(X + 740), 410},
        {"[0x1D7E]", -(X + 740), 360},
        {"msec.", -(X + 500), 670},
        {"[0x007D]", -(X + 740), 670},
        {"85", -1, 970},
        {"[0x00000055]", X + 600, 970},
        {"[0x00001388]", X + 600, 870},
        {"SPECTRUM", -1, 1056},
        {"Runtime:", -1, 870},
    };
    // Takes the first word with this text. A negative x checks the right edge and -1 skips the
    // horizontal check; every position is allowed 1.5 units.
    for (const auto& [text, x, y] : expected) {
        const auto found = std::find_if(words.begin(), words.end(),
                                        [&](const TWord& w) { return w.Text == QLatin1String(text); });
        QVERIFY2(found != words.end(), text);
        const double edge = x < 0 ? found->Right : found->Left;
        QVERIFY2((x == -1 || qAbs(edge - qAbs(x)) <= 1.5) && qAbs(found->Top - y) <= 1.5,
                 qPrintable(QStringLiteral("%1 at %2..%3, %4")
                                .arg(text)
                                .arg(found->Left)
                                .arg(found->Right)
                                .arg(found->Top)));
    }
    // "85 %" ends at x + 500.
    const auto percent = std::find_if(words.begin(), words.end(),
                                      [](const TWord& w) { return w.Text == "%" && qAbs(w.Top - 970) < 2; });
    // The "%" is picked by its top near 970, so a percent sign on another row is not taken.
    QVERIFY(percent != words.end() && qAbs(percent->Right - (X + 500)) <= 1.5);
}

QTEST_MAIN(TestReportK6040)
#include "tst_ReportK6040.moc"
