// The autosampler's sections of the test protocol: the system settings block and the eight sections with
// motor, port and rack settings, on the recording canvas, in the data file, and in the PDF that orvan-cli
// writes.
#include "ReportTestKit.h"

#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {

using namespace ReportTestKit;

// On the default page: L 200, T 100, R 2000; the three columns start at 200, 810 and 1420.
constexpr int Shown = 1350; // xs + 300 with xs = L + 850
// Shown and Raw are the left edges of the system block's value and raw-hex texts; the grey fields
// behind them start 5 units further left, as syringeType checks.
constexpr int Raw = 1600;   // the "0x" field, 250 further

// The edge cases of one well-filled autosampler.
TK7290ReportRecords SomeRecords()
{
    // Fields not set here keep empty register texts; the ones set use upper-case hex padded to 4
    // digits for u16_ fields and 8 for u32_ fields, the form ReadReportJson produces in dataFile.
    TK7290ReportRecords r;
    // 0x0001F3A4 is 127908; texts expects it as "31.8 mm", with the raw field showing all eight
    // digits.
    r.SystemSettings.u32_VialSensorDepth = QStringLiteral("0001F3A4");
    // 0x0032 is 50, which texts expects as "5.0 µl", a tenth of the register.
    r.SystemSettings.u16_AirSegment = QStringLiteral("0032");
    // 0x0005 is 5 and shows as "5.0 sec.", so unlike the air segment this register is not divided
    // by ten.
    r.SystemSettings.u16_Liquid_WaitTime = QStringLiteral("0005");
    // 0x0014 is 20 and shows as "20.0 µl", again undivided.
    r.SystemSettings.u16_SampleLoop = QStringLiteral("0014");
    // 1 shows "Enabled"; the empty default shows "Disabled".
    r.SystemSettings.u16_VialSensor = QStringLiteral("0001");
    // Two racks show as "2 x".
    r.SystemSettings.u16_AvailRackNum = QStringLiteral("0002");
    // 0x10 is 16, drawn as "16 x1048 st/s²" on the acceleration section's second row, 1170, while
    // X's empty register gives "0 x1048 st/s²" on the first.
    r.MotorSettings.u16_Acc_Motor_Y = QStringLiteral("0010");
    // 0x1000 is 4096, which the page shows as "733 step/s".
    r.MotorSettings.u16_Speed_Motor_X = QStringLiteral("1000");
    // Step mode 3 selects the item "1/16-Step".
    r.MotorSettings.u16_StepMode_Motor_S = QStringLiteral("0003");
    // 0xFBBC is 64444, shown as "16.0 mm"; its bracketed raw text keeps six hex digits,
    // [0x00FBBC].
    r.PosIPort.u32_IPort_Depth_NI = QStringLiteral("0000FBBC");
    // 0x0E4C is 3660, shown as "40.0 mm" in the wash port column.
    r.PosWPort.u16_WPort_PosY = QStringLiteral("0E4C");
    // The same register value as the injection needle; texts expects "16.0 mm" in the third column
    // at row 1620.
    r.VarPos.u32_IPort_Depth_NA = QStringLiteral("0000FBBC");
    // The same 0x0E4C as the wash port, so rack 1's Start-X also reads "40.0 mm".
    r.Rack1.u16_Start_X = QStringLiteral("0E4C");
    // Rack 2 sits in the second column; its count shows as "5 " at row 2220.
    r.Rack2.u16_NumY = QStringLiteral("0005");
    return r;
}

// Margins are in millimetres and positions in tenths of a millimetre, so left 20 mm gives L = 200
// and the default top 10 mm gives T = 100; only the top margin varies between calls.
std::unique_ptr<TRendered> Render(const TK7290ReportRecords& records, double topMargin = 10)
{
    auto rendered = std::make_unique<TRendered>();
    rendered->Page.ActiveInstrument = aiK7290;
    rendered->Page.ReportData.K7290 = records;
    rendered->Page.PageSetup.setMargins(QMarginsF(20, topMargin, 10, 15));
    rendered->Page.GeneratePages(rendered->Canvas);
    return rendered;
}

// Whether `text` is drawn in `font` with its left edge (or right edge, for a negative x) and top there.
bool HasText(const TRecordingCanvas& canvas, const QString& text, int x, int y, const TPageFont& font)
{
    // Any one operation with this text matching is enough, so texts drawn many times, such as "0.0
    // mm", are checked at the given place only; -580 means the text ends at x 580.
    for (const TDrawOp& op : canvas.TextOps(text)) {
        const int edge = x < 0 ? op.Rect.Right : op.Rect.Left;
        if (edge == qAbs(x) && op.Rect.Top == y && op.Font == font)
            return true;
    }
    return false;
}

// The text drawn with its left edge at (x, y), if any.
QStringList TextsAt(const TRecordingCanvas& canvas, int x, int y)
{
    // Any font and any text are collected; an empty list proves nothing at all is drawn at that
    // point, which syringeType relies on for register values without an item.
    QStringList texts;
    for (const TDrawOp& op : canvas.Ops()) {
        if (op.Kind == TDrawOp::opText && op.Rect.Left == x && op.Rect.Top == y)
            texts << op.Text;
    }
    return texts;
}

// Section rows use plain Arial labels, bold Arial values, plain Courier raw fields in the system
// block and bold Courier for the bracketed raw texts in the sections.
const TPageFont Label{"Arial", 8, false, Qt::black};
const TPageFont Value{"Arial", 8, true, Qt::black};
const TPageFont RawText{"Courier New", 8, false, Qt::black};
const TPageFont RawValue{"Courier New", 8, true, Qt::black};

} // namespace

// Registered so QTest data columns can carry these types.
Q_DECLARE_METATYPE(TPageFont)
Q_DECLARE_METATYPE(TPageRect)

class TestReportK7290 : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void texts_data();
    void texts();
    void syringeType_data();
    void syringeType();
    void blocksAndSections_data();
    void blocksAndSections();
    void dataFile();
    void dataFileRefusals_data();
    void dataFileRefusals();
    void pdfFromTheCommandLine();
};

void TestReportK7290::initTestCase()
{
    // The expected values use a decimal point; setting the default locale to C before any page is
    // drawn keeps formatting through QLocale() independent of the machine's locale.
    QLocale::setDefault(QLocale::c());
}

void TestReportK7290::texts_data()
{
    QTest::addColumn<bool>("read"); // the well-filled records, or a never-read autosampler
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("x"); // left edge, or right edge when negative
    QTest::addColumn<int>("y");
    QTest::addColumn<TPageFont>("font");

    // A never-read autosampler: every label, zero values, raw fields of nothing.
    QTest::newRow("label first row") << false << "Vial-Sensor Depth:" << 1070 << 360 << Label;
    // Rows are 50 apart from 360, so the tenth and last system row is at 810; labels start at
    // 1070, 20 right of the block's left edge 1050.
    QTest::newRow("label last row") << false << "Avail. Rack-#:" << 1070 << 810 << Label;
    QTest::newRow("vial sensor depth 0") << false << "0.0 mm" << Shown << 360 << Value;
    QTest::newRow("air segment 0") << false << "0.0 µl" << Shown << 410 << Value;
    QTest::newRow("wait time 0") << false << "0.0 sec." << Shown << 460 << Value;
    // 610 is the sixth row; the sample loop follows on the seventh at 660.
    QTest::newRow("impulse length 0") << false << "0.0 sec." << Shown << 610 << Value;
    QTest::newRow("vial sensor off") << false << "Disabled" << Shown << 710 << Value;
    // An empty syringe register still shows the first item, as syringeType checks.
    QTest::newRow("syringe never read") << false << "Big Drive" << Shown << 760 << Value;
    QTest::newRow("racks 0") << false << "0 x" << Shown << 810 << Value;
    // The raw field is "0x" followed by the register text, so an empty register leaves just the
    // prefix.
    QTest::newRow("raw never read") << false << "0x" << Raw << 360 << RawText;
    QTest::newRow("raw never read, last") << false << "0x" << Raw << 810 << RawText;
    // Section rows follow PrintSetting's offsets from the column's left edge: label +10, value
    // right edge +380, raw +390; column 200 gives 210, 580, 590, column 810 gives 820, 1190, 1200,
    // column 1420 gives 1430, 1800, 1810; the first row is at 1120.
    QTest::newRow("acceleration 0") << false << "0 x1048 st/s²" << -580 << 1120 << Value;
    // Bracketed raw texts are zero-padded to a fixed width: two digits here, four for speed, six
    // for depths.
    QTest::newRow("acceleration raw 0") << false << "[0x00]" << 590 << 1120 << RawValue;
    QTest::newRow("acceleration label") << false << "I-Needle:" << 210 << 1320 << Label;
    QTest::newRow("speed 0") << false << "0 step/s" << -1190 << 1120 << Value;
    // 1420 is the seventh row of the speed section: 1120 + 6 × 50.
    QTest::newRow("speed raw 0") << false << "[0x0000]" << 1200 << 1420 << RawValue;
    // The value text is the item, a blank and the unit; step mode 0 has no item and no unit,
    // leaving a single blank.
    QTest::newRow("step mode empty") << false << " " << -1800 << 1120 << Value;
    QTest::newRow("step mode raw 0") << false << "[0x00]" << 1810 << 1420 << RawValue;
    QTest::newRow("step mode label") << false << "I-Valve:" << 1430 << 1420 << Label;
    QTest::newRow("port depth 0") << false << "0.0 mm" << -580 << 1570 << Value;
    QTest::newRow("port depth raw 0") << false << "[0x000000]" << 590 << 1570 << RawValue;
    // Matched character for character, both colons included.
    QTest::newRow("two colons") << false << "A-Needle::" << 1430 << 1620 << Label;
    QTest::newRow("port X raw 0") << false << "[0x0000]" << 1810 << 1670 << RawValue;
    QTest::newRow("rack depth 0") << false << "0.0 mm" << -1190 << 1870 << Value;
    QTest::newRow("rack depth raw 0") << false << "[0x000000]" << 1200 << 1920 << RawValue;
    // A rack count has no unit, so the blank after the number stays.
    QTest::newRow("rack count 0, trailing blank") << false << "0 " << -580 << 2220 << Value;
    QTest::newRow("rack count label") << false << "Num-Y:" << 820 << 2220 << Label;

    // The well-filled records.
    QTest::newRow("vial sensor depth") << true << "31.8 mm" << Shown << 360 << Value;
    QTest::newRow("vial sensor depth raw") << true << "0x0001F3A4" << Raw << 360 << RawText;
    QTest::newRow("air segment") << true << "5.0 µl" << Shown << 410 << Value;
    QTest::newRow("air segment raw") << true << "0x0032" << Raw << 410 << RawText;
    QTest::newRow("wait time as it stands") << true << "5.0 sec." << Shown << 460 << Value;
    QTest::newRow("sample loop as it stands") << true << "20.0 µl" << Shown << 660 << Value;
    QTest::newRow("vial sensor on") << true << "Enabled" << Shown << 710 << Value;
    QTest::newRow("racks") << true << "2 x" << Shown << 810 << Value;
    // Only Y's acceleration is set, so the value lands one row below the first, at 1170.
    QTest::newRow("acceleration") << true << "16 x1048 st/s²" << -580 << 1170 << Value;
    QTest::newRow("acceleration raw") << true << "[0x10]" << 590 << 1170 << RawValue;
    QTest::newRow("speed 4096") << true << "733 step/s" << -1190 << 1120 << Value;
    QTest::newRow("speed raw") << true << "[0x1000]" << 1200 << 1120 << RawValue;
    // The S motor's step mode is the third row, 1220, of the third column.
    QTest::newRow("syringe step mode") << true << "1/16-Step " << -1800 << 1220 << Value;
    QTest::newRow("syringe step mode raw") << true << "[0x03]" << 1810 << 1220 << RawValue;
    QTest::newRow("injection needle depth") << true << "16.0 mm" << -580 << 1570 << Value;
    // The eight-digit register 0000FBBC is drawn with six digits in brackets, unlike the system
    // block's full 0x0001F3A4.
    QTest::newRow("injection needle raw") << true << "[0x00FBBC]" << 590 << 1570 << RawValue;
    QTest::newRow("wash port Y") << true << "40.0 mm" << -1190 << 1720 << Value;
    QTest::newRow("wash port Y raw") << true << "[0x0E4C]" << 1200 << 1720 << RawValue;
    // 1620 is the needle service section's second row, in the third column.
    QTest::newRow("service air needle") << true << "16.0 mm" << -1800 << 1620 << Value;
    QTest::newRow("rack 1 start X") << true << "40.0 mm" << -580 << 1970 << Value;
    QTest::newRow("rack 1 start X raw") << true << "[0x0E4C]" << 590 << 1970 << RawValue;
    QTest::newRow("rack 2 count") << true << "5 " << -1190 << 2220 << Value;
}

void TestReportK7290::texts()
{
    QFETCH(bool, read);
    QFETCH(QString, text);
    QFETCH(int, x);
    QFETCH(int, y);
    QFETCH(TPageFont, font);
    // Each row renders twice, at the default top margin and again at 25 mm.
    const auto r = Render(read ? SomeRecords() : TK7290ReportRecords());
    QVERIFY2(HasText(r->Canvas, text, x, y, font), qPrintable(text));
    // With a top margin of 25 mm everything moves down by 15 mm, the sections below included.
    const auto moved = Render(read ? SomeRecords() : TK7290ReportRecords(), 25);
    QVERIFY2(HasText(moved->Canvas, text, x, y + 150, font), qPrintable(text));
}

void TestReportK7290::syringeType_data()
{
    QTest::addColumn<QString>("registerText");
    QTest::addColumn<QString>("shown");
    // As the settings page shows the register: item 1 "Big Drive", item 2 "Small Drive"; before any
    // read its first item.
    QTest::newRow("never read") << ""
                                << "Big Drive";
    // 0001 and 0002 pick items 1 and 2; the raw field still shows the register text as read.
    QTest::newRow("big drive") << "0001"
                               << "Big Drive";
    QTest::newRow("small drive") << "0002"
                                 << "Small Drive";
    // A zero or out-of-range value draws no value text at all, though both grey fields remain.
    QTest::newRow("zero: no item") << "0000"
                                   << "";
    QTest::newRow("out of range: no item") << "0003"
                                           << "";
}

void TestReportK7290::syringeType()
{
    QFETCH(QString, registerText);
    QFETCH(QString, shown);
    TK7290ReportRecords records;
    records.SystemSettings.u16_SyringeType = registerText;
    const auto r = Render(records);
    // An empty expectation means no operation at that point, not an operation with an empty text.
    QCOMPARE(TextsAt(r->Canvas, Shown, 760), shown.isEmpty() ? QStringList() : QStringList{shown});
    // The raw text is "0x" plus the register text unchanged, so the never-read row expects just
    // "0x".
    QVERIFY(HasText(r->Canvas, QStringLiteral("0x") + registerText, Raw, 760, RawText));
    // The value field spans 1345 to 1550 and the raw field 1595 to 1830, each 35 high from the row
    // top.
    QVERIFY(HasRect(r->Canvas, TPageRect{Shown - 5, 760, Shown + 200, 795}, true));
    QVERIFY(HasRect(r->Canvas, TPageRect{Shown + 245, 760, Shown + 480, 795}, true));
}

void TestReportK7290::blocksAndSections_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<TPageRect>("bar");
    QTest::addColumn<TPageRect>("frame");
    // Bars are 50 high and each frame starts 8 below its bar; the system block spans x 1050 to the
    // right bound 2000.
    QTest::newRow("system") << "SYSTEM SETTINGS" << TPageRect{1050, 280, 2000, 330}
                            << TPageRect{1050, 340, 2000, 870};
    // Columns are 580 wide at 200, 810 and 1420 with 30 between, so their right edges are 780,
    // 1390 and 2000.
    QTest::newRow("acceleration") << "MOTOR ACCELERATION" << TPageRect{200, 1050, 780, 1100}
                                  << TPageRect{200, 1108, 780, 1470};
    QTest::newRow("speed") << "MOTOR SPEED" << TPageRect{810, 1050, 1390, 1100}
                           << TPageRect{810, 1108, 1390, 1470};
    QTest::newRow("step mode") << "MOTOR STEP-MODE" << TPageRect{1420, 1050, 2000, 1100}
                               << TPageRect{1420, 1108, 2000, 1470};
    QTest::newRow("injection port") << "INJECTION PORT" << TPageRect{200, 1500, 780, 1550}
                                    << TPageRect{200, 1558, 780, 1780};
    QTest::newRow("wash port") << "WASH PORT" << TPageRect{810, 1500, 1390, 1550}
                               << TPageRect{810, 1558, 1390, 1780};
    QTest::newRow("needle service") << "NEEDLE SERVICE" << TPageRect{1420, 1500, 2000, 1550}
                                    << TPageRect{1420, 1558, 2000, 1780};
    QTest::newRow("rack 1") << "VIAL RACK-1" << TPageRect{200, 1800, 780, 1850}
                            << TPageRect{200, 1858, 780, 2280};
    QTest::newRow("rack 2") << "VIAL RACK-2" << TPageRect{810, 1800, 1390, 1850}
                            << TPageRect{810, 1858, 1390, 2280};
}

void TestReportK7290::blocksAndSections()
{
    QFETCH(QString, title);
    QFETCH(TPageRect, bar);
    QFETCH(TPageRect, frame);
    const auto r = Render(SomeRecords());
    QVERIFY(HasRect(r->Canvas, bar, false));
    QVERIFY(HasRect(r->Canvas, frame, false));
    const QList<TDrawOp> texts = r->Canvas.TextOps(title);
    // Each title is drawn exactly once on the page.
    QCOMPARE(texts.size(), 1);
    QCOMPARE(texts.first().Font, (TPageFont{"Arial", 10, true, Qt::black}));
    // Centred both ways in its bar.
    QVERIFY(qAbs((texts.first().Rect.Left + texts.first().Rect.Right) - (bar.Left + bar.Right)) <= 2);
    QVERIFY(qAbs((texts.first().Rect.Top + texts.first().Rect.Bottom) - (bar.Top + bar.Bottom)) <= 2);
    // Other reports have none of it.
    TReportPage pump;
    // The instrument stays at the page's default; the autosampler records are present but must
    // draw no section titles.
    pump.ReportData.K7290 = SomeRecords();
    TRecordingCanvas canvas;
    pump.GeneratePages(canvas);
    QVERIFY(canvas.TextOps(title).isEmpty());
}

void TestReportK7290::dataFile()
{
    // Record keys carry the K7180_Data_ prefix; register texts here are short, lower-case, empty
    // or null, and the reader normalises them.
    const QByteArray json = R"({"autosampler": {
        "K7180_Data_SystemSettings": {"u32_VialSensorDepth": "0001f3a4", "u16_SyringeType": "0002",
                                      "u16_SampleTemp": ""},
        "K7180_Data_MotorSettings": {"u16_Speed_Motor_X": "1000", "u16_StepMode_Motor_S": "3"},
        "K7180_Data_PosIPort": {"u32_IPort_Depth_NI": "0000FBBC"},
        "K7180_Data_PosWPort": {"u16_WPort_PosX": "e4c"},
        "K7180_Data_VarPos": {"u16_IPort_PosY": "0001"},
        "K7180_Data_Rack1": {"u16_Start_X": "0E4C", "u16_NumX": null},
        "K7180_Data_Rack2": {"u32_Depth_NA": "1"}}})";
    QString error;
    const std::optional<TReportData> data = ReadReportJson(json, error);
    QVERIFY2(data, qPrintable(error));
    const TK7290ReportRecords& r = data->K7290;
    // Lower-case hex is read as upper case.
    QCOMPARE(r.SystemSettings.u32_VialSensorDepth, QStringLiteral("0001F3A4"));
    QCOMPARE(r.SystemSettings.u16_SyringeType, QStringLiteral("0002"));
    // An empty text stays empty rather than being padded, and fields absent from the file are
    // empty too.
    QVERIFY(r.SystemSettings.u16_SampleTemp.isEmpty() && r.SystemSettings.u16_AirSegment.isEmpty());
    QCOMPARE(r.MotorSettings.u16_Speed_Motor_X, QStringLiteral("1000"));
    // A short text is zero-padded to 4 digits for a u16_ field.
    QCOMPARE(r.MotorSettings.u16_StepMode_Motor_S, QStringLiteral("0003"));
    QCOMPARE(r.PosIPort.u32_IPort_Depth_NI, QStringLiteral("0000FBBC"));
    // Padding and upper-casing apply together: "e4c" becomes "0E4C".
    QCOMPARE(r.PosWPort.u16_WPort_PosX, QStringLiteral("0E4C"));
    // "3" is step mode 0003: the protocol shows "1/16-Step" for it.
    TReportPage page;
    page.ActiveInstrument = aiK7290;
    page.ReportData = *data;
    TRecordingCanvas canvas;
    page.GeneratePages(canvas);
    QCOMPARE(canvas.TextOps(QStringLiteral("1/16-Step ")).size(), 1);
    QCOMPARE(r.VarPos.u16_IPort_PosY, QStringLiteral("0001"));
    QCOMPARE(r.Rack1.u16_Start_X, QStringLiteral("0E4C"));
    // null is accepted and read as empty.
    QVERIFY(r.Rack1.u16_NumX.isEmpty());
    QCOMPARE(r.Rack2.u32_Depth_NA, QStringLiteral("00000001")); // a shorter text is the same value
    // A file without the autosampler key is accepted and leaves every register empty.
    QVERIFY(ReadReportJson("{}", error)->K7290.Rack2.u16_NumY.isEmpty());
}

void TestReportK7290::dataFileRefusals_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("reason");
    // A non-hex digit is refused even at a valid length.
    QTest::newRow("not hex") << QByteArray(R"({"autosampler": {"K7180_Data_Rack1": {"u16_NumX": "12G4"}}})")
                             << "autosampler.K7180_Data_Rack1.u16_NumX must be a register text of at most 4 "
                                "hex digits";
    // Length counts leading zeros: "01000" has five digits and is refused though its value fits 16
    // bits.
    QTest::newRow("too long for 16 bits")
        << QByteArray(R"({"autosampler": {"K7180_Data_MotorSettings": {"u16_Speed_Motor_X": "01000"}}})")
        << "autosampler.K7180_Data_MotorSettings.u16_Speed_Motor_X must be a register text of at most 4";
    QTest::newRow("too long for 32 bits")
        << QByteArray(R"({"autosampler": {"K7180_Data_PosIPort": {"u32_IPort_Depth_NI": "00000FBBC"}}})")
        << "autosampler.K7180_Data_PosIPort.u32_IPort_Depth_NI must be a register text of at most 8";
    // Only JSON strings are register texts; the number 50 is refused.
    QTest::newRow("a number")
        << QByteArray(R"({"autosampler": {"K7180_Data_SystemSettings": {"u16_AirSegment": 50}}})")
        << "autosampler.K7180_Data_SystemSettings.u16_AirSegment must be a register text";
    QTest::newRow("blank inside")
        << QByteArray(R"({"autosampler": {"K7180_Data_SystemSettings": {"u16_AirSegment": "0 32"}}})")
        << "autosampler.K7180_Data_SystemSettings.u16_AirSegment must be a register text";
    // Keys are matched with case, so Start_x is not Start_X.
    QTest::newRow("misspelt field")
        << QByteArray(R"({"autosampler": {"K7180_Data_Rack2": {"u16_Start_x": "0001"}}})")
        << "autosampler.K7180_Data_Rack2: unknown key \"u16_Start_x\"";
    // Each record accepts only its own fields.
    QTest::newRow("field of another record")
        << QByteArray(R"({"autosampler": {"K7180_Data_PosWPort": {"u32_IPort_Depth_NI": "0001"}}})")
        << "autosampler.K7180_Data_PosWPort: unknown key \"u32_IPort_Depth_NI\"";
    // Only Rack1 and Rack2 exist.
    QTest::newRow("unknown record") << QByteArray(R"({"autosampler": {"K7180_Data_Rack3": {}}})")
                                    << "autosampler: unknown key \"K7180_Data_Rack3\"";
    QTest::newRow("record not an object") << QByteArray(R"({"autosampler": {"K7180_Data_Rack1": "0E4C"}})")
                                          << "autosampler.K7180_Data_Rack1 must be a JSON object";
    QTest::newRow("not an object") << QByteArray(R"({"autosampler": []})")
                                   << "autosampler must be a JSON object";
}

void TestReportK7290::dataFileRefusals()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, reason);
    QString error;
    QVERIFY(!ReadReportJson(json, error));
    // Only the start is compared; the dotted path names where in the file the refusal happened,
    // and the message may go on after the reason.
    QVERIFY2(error.startsWith(reason), qPrintable(error));
    // A refusal is reported on one line.
    QVERIFY(!error.contains(QLatin1Char('\n')));
}

void TestReportK7290::pdfFromTheCommandLine()
{
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        QSKIP("pdftotext (Debian package poppler-utils) is needed to read the text back from the PDF");
    // The temporary directory and both files in it are removed when dir goes out of scope.
    QTemporaryDir dir;
    const QString data = dir.filePath("autosampler.json");
    QFile file(data);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The register values repeat those of SomeRecords apart from syringe type 0002, so the same
    // positions apply, with "Small" shown at row 760.
    file.write(R"({"identity": {"ManufacturerDeviceID": "K7290", "Serial": "00012", "Options": "0001"},
        "autosampler": {
          "K7180_Data_SystemSettings": {"u32_VialSensorDepth": "0001F3A4", "u16_AirSegment": "0032",
                                        "u16_Liquid_WaitTime": "0005", "u16_SampleLoop": "0014",
                                        "u16_SyringeType": "0002"},
          "K7180_Data_MotorSettings": {"u16_Speed_Motor_X": "1000", "u16_StepMode_Motor_S": "0003"},
          "K7180_Data_PosIPort": {"u32_IPort_Depth_NI": "0000FBBC"},
          "K7180_Data_Rack1": {"u16_Start_X": "0E4C"}}})");
    file.close();
    const QString pdf = dir.filePath("autosampler.pdf");
    QProcess cli;
    // The command-line tool's path comes from a compile definition; it is asked for a K7290 report
    // from the data file written above.
    cli.start(QStringLiteral(ORVAN_CLI_PATH), {"report", "--kind", "K7290", "--data", data, "--pdf", pdf});
    // Waits at most 30 seconds, so a hanging tool fails the test instead of blocking the run.
    QVERIFY(cli.waitForFinished(30000));
    QCOMPARE(cli.exitCode(), 0);
    // The comparisons below use the canvas's tenth-millimetre positions for the PDF words, with
    // 1.5 of tolerance.
    const QList<TWord> words = Words(pdf);
    // (text, left or right edge, top); a negative x is a right edge, -1 any x. Titles are centred in their
    // bars, so only their row is checked.
    const std::tuple<const char*, int, int> expected[] = {
        {"31.8", Shown, 360},    {"0x0001F3A4", Raw, 360},  {"0x0032", Raw, 410},    {"sec.", -1, 460},
        {"20.0", Shown, 660},    {"Small", Shown, 760},     {"0x0002", Raw, 760},    {"733", -1, 1120},
        {"step/s", -1190, 1120}, {"[0x1000]", 1200, 1120},  {"1/16-Step", -1, 1220}, {"[0x03]", 1810, 1220},
        {"16.0", -1, 1570},      {"[0x00FBBC]", 590, 1570}, {"40.0", -1, 1970},      {"[0x0E4C]", 590, 1970},
        {"Start-X:", 210, 1970}, {"x1048", -1, 1120},
    };
    // The first word with this text within 1.5 of the row is taken; a value such as "31.8 mm"
    // splits into words, so left-edge checks use the first word and right-edge checks the last, as
    // "step/s" does at 1190.
    for (const auto& [text, x, y] : expected) {
        const auto found = std::find_if(words.begin(), words.end(), [&](const TWord& w) {
            return w.Text == QLatin1String(text) && qAbs(w.Top - y) <= 1.5;
        });
        QVERIFY2(found != words.end(), text);
        const double edge = x < 0 ? found->Right : found->Left;
        QVERIFY2(x == -1 || qAbs(edge - qAbs(x)) <= 1.5, qPrintable(QStringLiteral("%1 at %2..%3, %4")
                                                                        .arg(text)
                                                                        .arg(found->Left)
                                                                        .arg(found->Right)
                                                                        .arg(found->Top)));
    }
    // Titles are searched within 25 below the top of their bar.
    for (const auto& [title, barTop] : {std::pair{"SYSTEM", 280}, std::pair{"RACK-2", 1800}}) {
        const auto found = std::find_if(words.begin(), words.end(), [&](const TWord& w) {
            return w.Text == QLatin1String(title) && w.Top > barTop && w.Top < barTop + 25;
        });
        QVERIFY2(found != words.end(), title);
    }
    // "µl" of "5.0 µl" comes through as itself.
    const auto micro = std::find_if(words.begin(), words.end(),
                                    [](const TWord& w) { return w.Text == "µl" && qAbs(w.Top - 410) < 2; });
    QVERIFY(micro != words.end());
}

QTEST_MAIN(TestReportK7290)
#include "tst_ReportK7290.moc"
