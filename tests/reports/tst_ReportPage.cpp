// The report page drawn on the recording canvas: positions, fonts and colours in 0.1 mm.
#include "ReportTestKit.h"

#include <QFontInfo>
#include <QTest>

// Registered so QTest columns can carry instruments and rectangles.
Q_DECLARE_METATYPE(TActiveInstrument)
Q_DECLARE_METATYPE(TPageRect)

// TDrawOp has no equality of its own; the tests compare what they need.
bool operator==(const TDrawOp& a, const TDrawOp& b)
{
    // QList::indexOf and the index-by-index comparison in topMarginMovesHeadAndInformation use
    // this; every field listed must match.
    return a.Kind == b.Kind && a.Rect == b.Rect && a.Text == b.Text && a.Angle == b.Angle &&
           a.Font == b.Font && a.Pen == b.Pen && a.Brush == b.Brush;
}

namespace {

using namespace ReportTestKit;

// The colour of captions and boxes for items that are not set; set ones are black.
const QColor Silver(192, 192, 192);

const QStringList InfoLabels = {"Manufacturer ID:", "Device ID:",        "OEM ID:", "OEM Device ID:",
                                "DeviceClass:",     "Firmware Version:", "Serial:", "Options:"};
// Nine device classes; emptyIdentity expects each drawn once and greyed.
const QStringList ClassItems = {"Pump",           "Autosampler",    "Fraction Collector",
                                "Column Oven",    "Reactor",        "Detector",
                                "Valve Actuator", "Ion Suppressor", "Vacuum Degasser"};
// The first three belong to the autosampler and the last two to the detector, as optionItems
// shows.
const QStringList OptionItems = {"Derivatisation", "Heating Cooling", "Variable Volume", "Online Scan",
                                 "Dual-Wavelength"};

TCommon_Data_DeviceData SomeDevice()
{
    TCommon_Data_DeviceData device;
    device.ManufacturerDeviceID = QStringLiteral("DET-01");
    device.ManufacturerID = QStringLiteral("ORVAN");
    device.OEMDeviceID = QStringLiteral("OEM-7");
    device.OEMID = QStringLiteral("ACME");
    device.Serial = QStringLiteral("00012");
    device.Version = QStringLiteral("1.23");
    device.DeviceClass = DeviceClassBits(QStringLiteral("0021"));
    return device;
}

QPageLayout WithMargins(double left, double top, double right, double bottom)
{
    QPageLayout setup = DefaultPageSetup();
    setup.setMargins(QMarginsF(left, top, right, bottom));
    return setup;
}

// The date is fixed so footer can build the expected date text; simulated selects the SIMULATED
// mark.
std::unique_ptr<TRendered> Render(TActiveInstrument instrument, const TCommon_Data_DeviceData& device,
                                  const QPageLayout& setup = DefaultPageSetup(), bool simulated = false)
{
    auto rendered = std::make_unique<TRendered>();
    rendered->Page.ActiveInstrument = instrument;
    rendered->Page.ReportData.DeviceData = device;
    rendered->Page.ReportData.Simulated = simulated;
    rendered->Page.ReportData.Date = QDate(2024, 3, 7);
    rendered->Page.PageSetup = setup;
    rendered->Page.GeneratePages(rendered->Canvas);
    return rendered;
}

// The returned pointer points into ops and stays valid only while the rendered page that owns them
// lives.
const TDrawOp* FindRect(const QList<TDrawOp>& ops, const TPageRect& rect)
{
    for (const TDrawOp& op : ops) {
        if (op.Kind == TDrawOp::opRectangle && op.Rect == rect)
            return &op;
    }
    return nullptr;
}

// The one text operation with this text; nullptr when there is none or more than one.
const TDrawOp* OnlyText(const TRecordingCanvas& canvas, const QString& text)
{
    // Rotated texts count too, so the SIMULATED mark could be found the same way.
    const TDrawOp* found = nullptr;
    for (const TDrawOp& op : canvas.Ops()) {
        if ((op.Kind == TDrawOp::opText || op.Kind == TDrawOp::opRotatedText) && op.Text == text) {
            // A second match returns nullptr at once, so a duplicated text fails the caller's
            // check.
            if (found)
                return nullptr;
            found = &op;
        }
    }
    return found;
}

} // namespace

class TestReportPage : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void fontsAreMetricCompatible_data();
    void fontsAreMetricCompatible();
    void defaultPageLayout();
    void columnsFollowMargins_data();
    void columnsFollowMargins();
    void valueColumn();
    void settingRow();
    void textOutCheck_data();
    void textOutCheck();
    void printTextAlignment_data();
    void printTextAlignment();
    void section();
    void pumpPage();
    void optionItems_data();
    void optionItems();
    void emptyIdentity();
    void footer();
    void topMarginMovesHeadAndInformation();
    void positionsFromPaperTop();
    void simulatedMark_data();
    void simulatedMark();
};

void TestReportPage::fontsAreMetricCompatible_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("families");
    QTest::newRow("Arial") << "Arial" << QStringList{"Arial", "Liberation Sans", "Arimo"};
    QTest::newRow("Courier New") << "Courier New" << QStringList{"Courier New", "Liberation Mono", "Cousine"};
}

void TestReportPage::fontsAreMetricCompatible()
{
    QFETCH(QString, name);
    QFETCH(QStringList, families);
    TPageFont font;
    font.Name = name;
    // QFontInfo reports the family actually resolved; any of the listed families is accepted, so
    // text widths and positions stay as measured.
    const QString resolved = QFontInfo(PageQFont(font)).family();
    QVERIFY2(families.contains(resolved), qPrintable(resolved));
}

void TestReportPage::defaultPageLayout()
{
    const auto r = Render(aiK2040, SomeDevice());
    // A4 is 2100 × 2970 tenths; margins of 20, 10, 10 and 15 mm leave 200 to 2000 and 100 to 2820.
    QCOMPARE(r->Page.PageBoundsAfterMargin(), (TPageRect{200, 100, 2000, 2820}));
    QCOMPARE(r->Page.HeaderHeight(), 130);
    QCOMPARE(r->Page.LogoWidth(), 300);
    QCOMPARE(r->Page.LeftColumn(), 200);
    QCOMPARE(r->Page.ColumnGap(), 30);
    // (1800 - 2 × 30) / 3 = 580, so the columns start at 200, 810 and 1420.
    QCOMPARE(r->Page.ColumnThirdWidth(), 580);
    QCOMPARE(r->Page.Second3Column(), 810);
    QCOMPARE(r->Page.Third3Column(), 1420);
}

void TestReportPage::columnsFollowMargins_data()
{
    QTest::addColumn<QPageLayout>("setup");
    QTest::addColumn<TPageRect>("bounds");
    QTest::addColumn<int>("third");
    QTest::addColumn<int>("second");
    QTest::addColumn<int>("thirdColumn");
    // No margins: (2100 - 60) / 3 = 680, second column 0 + 680 + 30 = 710, third 710 + 710 = 1420.
    QTest::newRow("no margins") << WithMargins(0, 0, 0, 0) << TPageRect{0, 0, 2100, 2970} << 680 << 710
                                << 1420;
    // 1701 - 60 = 1641 divides evenly; 1702 - 60 = 1642 loses one unit.
    QTest::newRow("left 29.9 mm") << WithMargins(29.9, 10, 10, 15) << TPageRect{299, 100, 2000, 2820} << 547
                                  << 876 << 1453;
    // 875 = 298 + 547 + 30 and 1452 = 875 + 577; the unit lost to division lands after the third
    // column.
    QTest::newRow("left 29.8 mm") << WithMargins(29.8, 10, 10, 15) << TPageRect{298, 100, 2000, 2820} << 547
                                  << 875 << 1452;
    // Landscape: width 2970 - 300 = 2670 gives (2670 - 60) / 3 = 870 and columns at 200, 1100,
    // 2000; the bottom is 2100 - 150 = 1950.
    QTest::newRow("landscape") << QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Landscape,
                                              QMarginsF(20, 10, 10, 15), QPageLayout::Millimeter, QMarginsF())
                               << TPageRect{200, 100, 2870, 1950} << 870 << 1100 << 2000;
}

void TestReportPage::columnsFollowMargins()
{
    QFETCH(QPageLayout, setup);
    QFETCH(TPageRect, bounds);
    QFETCH(int, third);
    QFETCH(int, second);
    QFETCH(int, thirdColumn);
    const auto r = Render(aiK2040, SomeDevice(), setup);
    QCOMPARE(r->Page.PageBoundsAfterMargin(), bounds);
    QCOMPARE(r->Page.LeftColumn(), bounds.Left);
    QCOMPARE(r->Page.ColumnThirdWidth(), third);
    QCOMPARE(r->Page.Second3Column(), second);
    QCOMPARE(r->Page.Third3Column(), thirdColumn);
    // Integer division by three leaves 0 to 2 units unused at the right: 2000 - (1452 + 547) = 1
    // for 29.8 mm.
    const int lost = bounds.Right - (thirdColumn + third);
    QVERIFY(lost >= 0 && lost <= 2);
}

void TestReportPage::valueColumn()
{
    const auto r = Render(aiK2040, SomeDevice());
    // Value fields span 495 to 980 and are 35 high, drawn without a pen and filled grey; the text
    // starts 5 units inside.
    const TDrawOp* field = FindRect(r->Canvas.Ops(), TPageRect{495, 360, 980, 395});
    QVERIFY(field);
    QVERIFY(!field->Pen.Visible);
    QVERIFY(field->Brush.Solid);
    QCOMPARE(field->Brush.Color, ValueGrey);

    const TDrawOp* value = OnlyText(r->Canvas, "ORVAN");
    QVERIFY(value);
    QCOMPARE(value->Rect.Left, 500);
    QCOMPARE(value->Rect.Top, 360);
    QCOMPARE(value->Font.Name, QStringLiteral("Arial"));
    QCOMPARE(value->Font.Size, 8.0);
    QVERIFY(value->Font.Bold);
    // The field is drawn before its text, so it does not cover it.
    QVERIFY(r->Canvas.Ops().indexOf(*field) < r->Canvas.Ops().indexOf(*value));

    // Each value sits in its own row at x 500 with a grey field behind it.
    const std::pair<const char*, int> values[] = {
        {"DET-01", 410}, {"ACME", 460}, {"OEM-7", 510}, {"00012", 770}, {"1.23", 820}};
    for (const auto& [text, y] : values) {
        const TDrawOp* op = OnlyText(r->Canvas, QLatin1String(text));
        QVERIFY2(op, text);
        QCOMPARE(op->Rect.Left, 500);
        QCOMPARE(op->Rect.Top, y);
        QVERIFY(FindRect(r->Canvas.Ops(), TPageRect{495, y, 980, y + 35}));
    }
}

void TestReportPage::settingRow()
{
    TReportPage page;
    TRecordingCanvas canvas;
    page.BeginDocument(canvas);
    // With x 1000 and y 2000: label at x + 10, value ending at x + 380, raw at x + 390, all 20
    // below y; the value text is value, blank, unit, and the raw text is bracketed after 0x.
    page.PrintSetting(1000, 2000, QStringLiteral("Start-X:"), QStringLiteral("12"), QStringLiteral("0C"),
                      QStringLiteral("mm"));
    page.EndDocument();

    // Exactly three operations, in label, value, raw order.
    QCOMPARE(canvas.Ops().size(), 3);
    const TDrawOp& label = canvas.Ops()[0];
    QCOMPARE(label.Text, QStringLiteral("Start-X:"));
    QCOMPARE(label.Rect.Left, 1010);
    QCOMPARE(label.Rect.Top, 2020);
    QCOMPARE(label.Font, (TPageFont{"Arial", 8, false, Qt::black}));

    const TDrawOp& value = canvas.Ops()[1];
    QCOMPARE(value.Text, QStringLiteral("12 mm"));
    QCOMPARE(value.Rect.Right, 1380);
    QCOMPARE(value.Rect.Top, 2020);
    QCOMPARE(value.Font, (TPageFont{"Arial", 8, true, Qt::black}));

    const TDrawOp& raw = canvas.Ops()[2];
    QCOMPARE(raw.Text, QStringLiteral("[0x0C]"));
    QCOMPARE(raw.Rect.Left, 1390);
    QCOMPARE(raw.Rect.Top, 2020);
    QCOMPARE(raw.Font, (TPageFont{"Courier New", 8, true, Qt::black}));
}

void TestReportPage::textOutCheck_data()
{
    QTest::addColumn<bool>("checked");
    QTest::addColumn<QColor>("color");
    QTest::newRow("checked") << true << QColor(Qt::black);
    QTest::newRow("unchecked") << false << Silver;
}

void TestReportPage::textOutCheck()
{
    QFETCH(bool, checked);
    QFETCH(QColor, color);
    TReportPage page;
    TRecordingCanvas canvas;
    page.BeginDocument(canvas);
    canvas.Font = TPageFont{"Arial", 6, true, Qt::black};
    // The box is a square as tall as "H" in the current font, so its size follows the 6 pt bold
    // font set just before.
    const int h = canvas.TextHeight(QStringLiteral("H"));
    QVERIFY(h > 15 && h < 30);
    page.TextOutCheck(canvas, 500, 560, QStringLiteral("Pump"), checked);
    page.EndDocument();

    const QList<TDrawOp>& ops = canvas.Ops();
    // An unchecked box gets no mark, so two operations instead of three.
    QCOMPARE(ops.size(), checked ? 3 : 2);
    const TDrawOp& box = ops[0];
    QCOMPARE(box.Rect, (TPageRect{500, 560, 500 + h, 560 + h}));
    QVERIFY(box.Pen.Visible);
    QCOMPARE(box.Pen.Width, 1);
    QCOMPARE(box.Pen.Color, color);
    QVERIFY(!box.Brush.Solid);
    if (checked) {
        const TDrawOp& mark = ops[1];
        // The mark is the box inset by 5 on every side.
        QCOMPARE(mark.Rect, (TPageRect{505, 565, 500 + h - 5, 560 + h - 5}));
        QVERIFY(mark.Brush.Solid);
        QCOMPARE(mark.Brush.Color, QColor(Qt::black));
    }
    const TDrawOp& caption = ops.last();
    QCOMPARE(caption.Text, QStringLiteral("Pump"));
    // The caption starts 10 right of the box.
    QCOMPARE(caption.Rect.Left, 500 + h + 10);
    QCOMPARE(caption.Rect.Top, 560);
    QCOMPARE(caption.Font.Color, color);
    // What the next operation finds.
    QVERIFY(!canvas.Pen.Visible);
    QCOMPARE(canvas.Font.Color, QColor(Qt::black));
}

void TestReportPage::printTextAlignment_data()
{
    QTest::addColumn<int>("right");
    QTest::addColumn<int>("hAlign");
    QTest::addColumn<int>("vAlign");
    QTest::addColumn<int>("xFromWidth"); // expected x = xFromWidth - width * xWidthFactor
    QTest::addColumn<int>("xWidthFactor");
    QTest::addColumn<int>("yFromHeight");
    QTest::addColumn<int>("yHeightFactor");
    // The rectangle is (100, 200) to (right, 301).
    QTest::newRow("left top") << 400 << int(taLeftJustify) << int(vaTop) << 100 << 0 << 200 << 0;
    QTest::newRow("right bottom") << 400 << int(taRightJustify) << int(VaBottom) << 400 << 2 << 301 << 2;
    // Half of 301 is 150.5, which rounds to the even 150; half of 303 is 151.5, which rounds to 152.
    QTest::newRow("centre, half to even down")
        << 401 << int(taCenter) << int(vaCenter) << 250 << 1 << 250 << 1;
    QTest::newRow("centre, half to even up") << 403 << int(taCenter) << int(vaCenter) << 252 << 1 << 250 << 1;
}

void TestReportPage::printTextAlignment()
{
    QFETCH(int, right);
    QFETCH(int, hAlign);
    QFETCH(int, vAlign);
    QFETCH(int, xFromWidth);
    QFETCH(int, xWidthFactor);
    QFETCH(int, yFromHeight);
    QFETCH(int, yHeightFactor);
    TReportPage page;
    TRecordingCanvas canvas;
    canvas.Font = TPageFont{"Arial", 10, true, Qt::black};
    const QString text = QStringLiteral("MOTOR SPEED");
    // Measured in the same font PrintText draws with, so the expected positions follow the font
    // actually resolved.
    const int width = canvas.TextWidth(text);
    const int height = canvas.TextHeight(text);
    page.PrintText(canvas, TPageRect{100, 200, right, 301}, text, TAlignment(hAlign), TVAlign(vAlign));
    QCOMPARE(canvas.Ops().size(), 1);
    // Factor 1 is "div 2" of the size, factor 2 the whole size.
    const auto part = [](int size, int factor) { return factor == 2 ? size : factor == 1 ? size / 2 : 0; };
    QCOMPARE(canvas.Ops()[0].Rect.Left, xFromWidth - part(width, xWidthFactor));
    QCOMPARE(canvas.Ops()[0].Rect.Top, yFromHeight - part(height, yHeightFactor));
}

void TestReportPage::section()
{
    TReportPage page;
    TRecordingCanvas canvas;
    page.BeginDocument(canvas);
    // With column 810, top 1050, width 580 and height 420: the bar spans 1050 to 1050 +
    // SECTIONHEADERHEIGHT, the frame runs from 8 below the bar to 1050 + 420 = 1470, and the title
    // is drawn in upper case.
    page.PrintSection(810, 1050, 580, 420, QStringLiteral("Motor Speed"));
    page.EndDocument();

    const TDrawOp* bar = FindRect(canvas.Ops(), TPageRect{810, 1050, 1390, 1050 + SECTIONHEADERHEIGHT});
    QVERIFY(bar);
    QVERIFY(bar->Pen.Visible);
    QCOMPARE(bar->Pen.Color, QColor(Qt::black));
    QVERIFY(bar->Brush.Solid);
    const TDrawOp* title = OnlyText(canvas, "MOTOR SPEED");
    QVERIFY(title);
    QCOMPARE(title->Font, (TPageFont{"Arial", 10, true, Qt::black}));
    QVERIFY(qAbs((title->Rect.Left + title->Rect.Right) - (810 + 1390)) <= 2);
    QVERIFY(qAbs((title->Rect.Top + title->Rect.Bottom) - (1050 + 1100)) <= 2);
    const TDrawOp* frame = FindRect(canvas.Ops(), TPageRect{810, 1108, 1390, 1470});
    QVERIFY(frame);
    QVERIFY(!frame->Brush.Solid);
}

void TestReportPage::pumpPage()
{
    const auto r = Render(aiK2040, SomeDevice());
    const QList<TDrawOp>& ops = r->Canvas.Ops();

    // Head: frame, logo inside its box, title centred right of the logo box.
    const TDrawOp* head = FindRect(ops, TPageRect{200, 100, 2000, 230});
    // The head is the top 130 units (HeaderHeight) of the margin box, filled white.
    QVERIFY(head);
    QCOMPARE(head->Brush.Color, QColor(Qt::white));
    QVERIFY(head->Pen.Visible);
    const auto logo =
        std::find_if(ops.begin(), ops.end(), [](const TDrawOp& op) { return op.Kind == TDrawOp::opPicture; });
    QVERIFY(logo != ops.end());
    // The logo lies in the 300-wide box from 250 to 550; the title is centred in what is left, 550
    // to 2000.
    QVERIFY(logo->Rect.Left >= 250 && logo->Rect.Right <= 550 && logo->Rect.Top >= 100 &&
            logo->Rect.Bottom <= 230);
    const TDrawOp* title = OnlyText(r->Canvas, "INSTRUMENT TEST PROTOCOL");
    QVERIFY(title);
    QCOMPARE(title->Font, (TPageFont{"Arial", 24, true, Qt::black}));
    QVERIFY(qAbs((title->Rect.Left + title->Rect.Right) - (550 + 2000)) <= 2);
    QVERIFY(qAbs((title->Rect.Top + title->Rect.Bottom) - (100 + 230)) <= 2);

    // Instrument information.
    QVERIFY(FindRect(ops, TPageRect{200, 280, 1000, 330}));
    QVERIFY(OnlyText(r->Canvas, "INSTRUMENT INFORMATION"));
    // The information block covers 200 to 1000 across and ends at 1000 down.
    QVERIFY(FindRect(ops, TPageRect{200, 340, 1000, 1000}));
    for (const QString& label : InfoLabels) {
        const TDrawOp* op = OnlyText(r->Canvas, label);
        QVERIFY2(op, qPrintable(label));
        QCOMPARE(op->Rect.Left, 220);
        QCOMPARE(op->Font, (TPageFont{"Arial", 8, false, Qt::black}));
    }
    for (const QString& item : OptionItems)
        QVERIFY2(r->Canvas.TextOps(item).isEmpty(), qPrintable(item));
    // A pump draws no option captions, but the options field from 865 to 985 is still drawn.
    QVERIFY(FindRect(ops, TPageRect{495, 865, 980, 985})); // the options field stays, empty

    // Foot.
    QVERIFY(OnlyText(r->Canvas, "TEST CONFIRMATION"));
    // The foot bar and frame keep to the bottom bound 2820.
    QVERIFY(FindRect(ops, TPageRect{200, 2420, 2000, 2470}));
    QVERIFY(FindRect(ops, TPageRect{200, 2480, 2000, 2820}));

    // Nothing between the information block and the foot for a pump.
    for (const TDrawOp& op : ops)
        QVERIFY2(op.Rect.Top < 1000 || op.Rect.Top >= 2420, qPrintable(op.Text));
}

void TestReportPage::optionItems_data()
{
    QTest::addColumn<TActiveInstrument>("instrument");
    QTest::addColumn<QString>("options");
    QTest::addColumn<QStringList>("captions");
    QTest::addColumn<QList<bool>>("checked");
    QTest::newRow("autosampler, bit 0")
        << aiK7290 << "0001" << QStringList{"Derivatisation", "Heating Cooling", "Variable Volume"}
        << QList<bool>{true, false, false};
    QTest::newRow("autosampler, bits 1 and 2")
        << aiK7290 << "0006" << QStringList{"Derivatisation", "Heating Cooling", "Variable Volume"}
        << QList<bool>{false, true, true};
    QTest::newRow("detector, bit 1") << aiK6040 << "0002" << QStringList{"Online Scan", "Dual-Wavelength"}
                                     << QList<bool>{false, true};
    QTest::newRow("pump, all bits") << aiK2040 << "00FF" << QStringList{} << QList<bool>{};
}

void TestReportPage::optionItems()
{
    QFETCH(TActiveInstrument, instrument);
    QFETCH(QString, options);
    QFETCH(QStringList, captions);
    QFETCH(QList<bool>, checked);
    TCommon_Data_DeviceData device = SomeDevice();
    // Bit 0 is the first caption: "0001" checks only it, "0006" the second and third.
    device.Options = OptionBits(options);
    const auto r = Render(instrument, device);

    int found = 0;
    for (const QString& item : OptionItems)
        found += int(r->Canvas.TextOps(item).size());
    // Counting every option caption across instruments proves no other instrument's items are
    // drawn.
    QCOMPARE(found, captions.size());
    for (qsizetype i = 0; i < captions.size(); ++i) {
        const TDrawOp* op = OnlyText(r->Canvas, captions[i]);
        QVERIFY2(op, qPrintable(captions[i]));
        // Captions start at 870 and go 40 apart.
        QCOMPARE(op->Rect.Top, 870 + 40 * int(i));
        QCOMPARE(op->Font.Size, 6.0);
        QVERIFY(op->Font.Bold);
        QCOMPARE(op->Font.Color, checked[i] ? QColor(Qt::black) : Silver);
    }
}

void TestReportPage::emptyIdentity()
{
    const auto r = Render(aiK7290, TCommon_Data_DeviceData());
    for (const QString& label : InfoLabels)
        QVERIFY2(OnlyText(r->Canvas, label), qPrintable(label));
    for (const QString& item :
         ClassItems + QStringList{"Derivatisation", "Heating Cooling", "Variable Volume"}) {
        const TDrawOp* op = OnlyText(r->Canvas, item);
        QVERIFY2(op, qPrintable(item));
        // With no class or option bits set, each item is greyed.
        QCOMPARE(op->Font.Color, Silver);
    }
    int greyFields = 0;
    int marks = 0;
    for (const TDrawOp& op : r->Canvas.Ops()) {
        // The information block's fields (the autosampler's own sections lie right of x = 1000).
        if (op.Kind == TDrawOp::opRectangle && !op.Pen.Visible && op.Brush.Solid &&
            op.Brush.Color == ValueGrey && op.Rect.Right <= 1000)
            ++greyFields;
        // Check marks are solid black rectangles, as textOutCheck shows; with nothing set none are
        // drawn.
        if (op.Kind == TDrawOp::opRectangle && op.Brush.Solid && op.Brush.Color == QColor(Qt::black))
            ++marks;
        // Value texts at x 500 are still drawn, but empty.
        if (op.Kind == TDrawOp::opText && op.Rect.Left == 500)
            QVERIFY2(op.Text.isEmpty(), qPrintable(op.Text));
    }
    // Four identifiers, device classes, serial, version, options.
    QCOMPARE(greyFields, 8);
    QCOMPARE(marks, 0);
    // Exactly six text operations carry an empty text on this page.
    QCOMPARE(r->Canvas.TextOps(QString()).size(), 6);
}

void TestReportPage::footer()
{
    const auto r = Render(aiK6040, SomeDevice());
    // The second sentence ends with a blank, matched exactly.
    const std::tuple<const char*, int, int, bool> texts[] = {
        {"The instrument test has been implemented according to the specified test procedure.", 250, 2530,
         false},
        {"This test report confirms the proper performance according to the technical specifications. ", 250,
         2580, false},
        {"Date:", 250, 2700, false},
        {"Signature", 1680, 2760, false},
    };
    for (const auto& [text, x, y, bold] : texts) {
        const TDrawOp* op = OnlyText(r->Canvas, QString::fromLatin1(text));
        QVERIFY2(op, text);
        QCOMPARE(op->Rect.Left, x);
        QCOMPARE(op->Rect.Top, y);
        QCOMPARE(op->Font, (TPageFont{"Arial", 8, bold, Qt::black}));
    }
    const TDrawOp* date =
        OnlyText(r->Canvas, QLocale::system().toString(QDate(2024, 3, 7), QLocale::ShortFormat));
    QVERIFY(date);
    QCOMPARE(date->Rect.Left, 400);
    QCOMPARE(date->Rect.Top, 2700);
    QVERIFY(date->Font.Bold);

    // The signature line is the first line operation: 1500 to 1950 at 2740, with the "Signature"
    // text 20 below it.
    const auto line = std::find_if(r->Canvas.Ops().begin(), r->Canvas.Ops().end(),
                                   [](const TDrawOp& op) { return op.Kind == TDrawOp::opLine; });
    QVERIFY(line != r->Canvas.Ops().end());
    QCOMPARE(line->Rect, (TPageRect{1500, 2740, 1950, 2740}));
    QVERIFY(line->Pen.Visible);
    QCOMPARE(line->Pen.Width, 1);
    QCOMPARE(line->Pen.Color, QColor(Qt::black));
}

void TestReportPage::topMarginMovesHeadAndInformation()
{
    const auto normal = Render(aiK7290, SomeDevice());
    const auto lower = Render(aiK7290, SomeDevice(), WithMargins(20, 25, 10, 15));
    QCOMPARE(lower->Page.PageBoundsAfterMargin(), (TPageRect{200, 250, 2000, 2820}));
    const QList<TDrawOp>& a = normal->Canvas.Ops();
    const QList<TDrawOp>& b = lower->Canvas.Ops();
    // Both pages draw the same operations in the same order, so they are compared index by index.
    QCOMPARE(a.size(), b.size());
    int moved = 0;
    for (qsizetype i = 0; i < a.size(); ++i) {
        TDrawOp expected = a[i];
        // Everything above the foot moves down by 15 mm; the foot keeps to the bottom margin.
        if (a[i].Rect.Top < 2420) {
            // Top and bottom both shift, keeping each rectangle's height.
            expected.Rect.Top += 150;
            expected.Rect.Bottom += 150;
            ++moved;
        }
        QVERIFY2(b[i] == expected, qPrintable(QStringLiteral("operation %1 '%2'").arg(i).arg(a[i].Text)));
    }
    // More than 40 moved operations keep the loop from passing on a page where next to nothing
    // shifted.
    QVERIFY(moved > 40);
}

void TestReportPage::positionsFromPaperTop()
{
    const auto normal = Render(aiK7290, SomeDevice());
    // FromPaperTop adds the difference between the current top margin and the default 100: +150 at
    // 25 mm, -100 at 0 mm.
    QCOMPARE(normal->Page.FromPaperTop(1050), 1050);
    const auto lower = Render(aiK7290, SomeDevice(), WithMargins(20, 25, 10, 15));
    QCOMPARE(lower->Page.FromPaperTop(1050), 1200);
    const auto none = Render(aiK7290, SomeDevice(), WithMargins(20, 0, 10, 15));
    QCOMPARE(none->Page.FromPaperTop(1800), 1700);
}

void TestReportPage::simulatedMark_data()
{
    QTest::addColumn<bool>("simulated");
    QTest::newRow("simulated") << true;
    QTest::newRow("real") << false;
}

void TestReportPage::simulatedMark()
{
    QFETCH(bool, simulated);
    const auto r = Render(aiK2040, SomeDevice(), DefaultPageSetup(), simulated);
    const QList<TDrawOp> marks = r->Canvas.TextOps(QStringLiteral("SIMULATED"));
    QCOMPARE(marks.size(), simulated ? 1 : 0);
    if (simulated) {
        const TDrawOp& mark = marks.first();
        QCOMPARE(mark.Kind, TDrawOp::opRotatedText);
        QCOMPARE(mark.Rect.Left, 1100);
        QCOMPARE(mark.Rect.Top, 1460);
        // At least 48 pt and not fully transparent.
        QVERIFY(mark.Font.Size >= 48);
        QVERIFY(mark.Font.Color.alpha() > 0);
        // Drawn last, over everything else.
        QCOMPARE(r->Canvas.Ops().last().Text, QStringLiteral("SIMULATED"));
    }
}

QTEST_MAIN(TestReportPage)
#include "tst_ReportPage.moc"
