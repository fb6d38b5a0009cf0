// The headless parts of the service commands: how block reads are planned and split back into the values
// single reads give, and the report data file written from the records, which reads back to the same page.
#include "autosampler/core/K7180Records.h"
#include "autosampler/core/SettingsTables.h"
#include "comm/BlockRead.h"
#include "modbus/Modbus.h"
#include "reports/RecordingCanvas.h"
#include "reports/ReportPage.h"
#include "service/ReportDataJson.h"
#include "util/StrUtils.h"

#include <QTest>

// Lets QFETCH take the TActiveInstrument column of dataFileGivesTheSamePage_data.
Q_DECLARE_METATYPE(TActiveInstrument)

namespace {

// The blocks as "kind first-last: targets", e.g. "holding 288-292: u16_Rack1_Start_X u16_Rack1_NumX".
QStringList Described(const std::vector<TReadBlock>& blocks, const std::vector<TReadTarget>& targets)
{
    // Target indices in each block are looked up in targets, and the range is inclusive: Address
    // 288 with Count 5 prints as "288-292".
    QStringList described;
    for (const TReadBlock& block : blocks) {
        QStringList names;
        for (int target : block.Targets)
            names << targets[std::size_t(target)].Name;
        described << QStringLiteral("%1 %2-%3: %4")
                         .arg(block.Kind == mbrtInput ? QStringLiteral("input") : QStringLiteral("holding"))
                         .arg(block.Address)
                         .arg(block.Address + block.Count - 1)
                         .arg(names.join(QLatin1Char(' ')));
    }
    return described;
}

// What the page draws, operation by operation, as text.
QStringList PageOps(const TReportData& data, TActiveInstrument kind)
{
    TReportPage page;
    page.ActiveInstrument = kind;
    page.ReportData = data;
    TRecordingCanvas canvas;
    // Drawing onto a recording canvas makes two report data sets comparable as the text of their
    // draw operations.
    page.GeneratePages(canvas);
    QStringList ops;
    for (const TDrawOp& op : canvas.Ops()) {
        // Each operation prints as its kind as a number, the four edges of its rectangle and its
        // text.
        ops << QStringLiteral("%1 %2,%3,%4,%5 %6")
                   .arg(int(op.Kind))
                   .arg(op.Rect.Left)
                   .arg(op.Rect.Top)
                   .arg(op.Rect.Right)
                   .arg(op.Rect.Bottom)
                   .arg(op.Text);
    }
    return ops;
}

} // namespace

class TestServiceCore : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void blocks_data();
    void blocks();
    void splitGivesTheSingleReadsTokens_data();
    void splitGivesTheSingleReadsTokens();
    void dataFileGivesTheSamePage_data();
    void dataFileGivesTheSamePage();
    void unreadKeysAreLeftOut();
};

void TestServiceCore::blocks_data()
{
    QTest::addColumn<QString>("map");
    // Rows starting with "@" are not map names; they give a holding range by hand, such as
    // "@457+1".
    QTest::addColumn<QStringList>("names"); // registers of the map; "@ADDRESS+COUNT" a holding run by address
    QTest::addColumn<QStringList>("blocks");

    // Names are given in reverse address order, yet the block lists them by address.
    QTest::newRow("adjacent") << "K7180" << QStringList{"u16_Rack1_NumY", "u16_Rack1_NumX"}
                              << QStringList{"holding 292-293: u16_Rack1_NumX u16_Rack1_NumY"};
    // The registers between them are the map's, so the block reads them too.
    QTest::newRow("held between") << "K7180" << QStringList{"u16_Rack1_Start_X", "u16_Rack1_NumX"}
                                  << QStringList{"holding 288-292: u16_Rack1_Start_X u16_Rack1_NumX"};
    // 221 to 228 belong to no register.
    QTest::newRow("gap in the map") << "K7180"
                                    << QStringList{"u16_StepMode_Motor_InjectionValve",
                                                   "u32_MaxMotor_Syringe"}
                                    << QStringList{"holding 220-220: u16_StepMode_Motor_InjectionValve",
                                                   "holding 229-230: u32_MaxMotor_Syringe"};
    // Both registers sit at 104 but in different register kinds, so each kind gets its own block.
    QTest::newRow("input and holding")
        << "K7180" << QStringList{"u16_CurrentJob", "CommonCmdsOwner_ErrorCodeSW_ClearCurr"}
        << QStringList{"input 104-104: u16_CurrentJob",
                       "holding 104-104: CommonCmdsOwner_ErrorCodeSW_ClearCurr"};
    QTest::newRow("identity") << "K2040" << QStringList{"Options", "ManufacturerDeviceID", "Serial"}
                              << QStringList{"holding 0-46: ManufacturerDeviceID Serial Options"};
    // 21 gradient steps by address: 125 registers, the most one read carries; one more needs a second read.
    QStringList steps;
    // Step 0 gives @332+5 and step k gives @(331+6k)+6. For example, step 1 covers 337 to 342 and
    // step 20 covers 451 to 456, so 5 + 20 × 6 = 125 registers run from 332 to 456 with no gap.
    for (int step = 0; step < 21; ++step)
        steps << QStringLiteral("@%1+%2").arg(step == 0 ? 332 : 331 + 6 * step).arg(step == 0 ? 5 : 6);
    QTest::newRow("125 registers") << "K2040" << steps
                                   << QStringList{"holding 332-456: " + steps.join(QLatin1Char(' '))};
    // The extra register at 457 would make 126, so it is split into a second block of its own.
    QTest::newRow("126 registers") << "K2040" << steps + QStringList{"@457+1"}
                                   << QStringList{"holding 332-456: " + steps.join(QLatin1Char(' ')),
                                                  "holding 457-457: @457+1"};
}

void TestServiceCore::blocks()
{
    QFETCH(QString, map);
    QFETCH(QStringList, names);
    QFETCH(QStringList, blocks);
    const std::unique_ptr<TModbus> registers = CreateRegisterMap(map);
    std::vector<TReadTarget> targets;
    for (const QString& name : names) {
        if (name.startsWith(QLatin1Char('@'))) {
            TReadTarget target;
            target.Name = name;
            // For "@457+1", mid(1) gives "457+1", whose first '+' section is 457, and the count
            // after the '+' is 1.
            target.Address = name.mid(1).section(QLatin1Char('+'), 0, 0).toInt();
            target.Count = name.section(QLatin1Char('+'), 1).toInt();
            targets.push_back(target);
        } else {
            // An unknown map name gives no target, so QVERIFY stops the row instead of
            // dereferencing the empty optional.
            const std::optional<TReadTarget> target = RegisterReadTarget(*registers, name);
            QVERIFY(target);
            targets.push_back(*target);
        }
    }
    // The planned blocks are compared as text, so a row's expectation names both the ranges and
    // the targets in each.
    QCOMPARE(Described(PlanBlockReads(*registers, targets), targets), blocks);
}

void TestServiceCore::splitGivesTheSingleReadsTokens_data()
{
    QTest::addColumn<QString>("name");
    // The first six characters are the address, the function and the byte count, so the data
    // starts at index 6.
    QTest::addColumn<QString>("single"); // its answer read alone, without ":"
    QTest::addColumn<QString>("data");

    QTest::newRow("32-bit, low word first") << "u32_Depth_NI"
                                            << "0F030428510002AB"
                                            << "00022851";
    QTest::newRow("16-bit") << "u16_WaitTime"
                            << "0F030200056A"
                            << "0005";
    QTest::newRow("text") << "Serial"
                          << "0F03084142203132000000AB"
                          << "4142203132000000";
}

void TestServiceCore::splitGivesTheSingleReadsTokens()
{
    QFETCH(QString, name);
    QFETCH(QString, single);
    QFETCH(QString, data);
    const TMBK7180 map;
    const TReadTarget target = *RegisterReadTarget(map, name);
    // A block of 10 registers from 3 before the target, in which only the target's registers hold anything.
    const TReadBlock block{mbrtHolding, target.Address - 3, 10, {0}};
    QString digits(4 * block.Count, QLatin1Char('0'));
    // The target's data replaces the zeros at its own place. For a 16-bit target, 4 digits go at
    // index 12; for a 32-bit one, 8 digits go there.
    digits.replace(4 * 3, 4 * target.Count, single.mid(6, 4 * target.Count));
    // The byte count is two per register, 20 for 10 registers, written as two hex digits before
    // the data.
    const QString answer =
        QStringLiteral("0F03") + Dec2Hex(2 * block.Count, 2) + digits + QStringLiteral("AB");
    const TModBusTokens split = SplitBlockAnswer(answer, block, target);
    const TModBusTokens alone = ReadTokenize(single, ttRx, target.Is32Bit);
    QCOMPARE(split.Data, data);
    // The split must give the same data and the same string as reading the register alone, word
    // order included.
    QCOMPARE(split.Data, alone.Data);
    QCOMPARE(split.DataAsString, alone.DataAsString);
}

void TestServiceCore::dataFileGivesTheSamePage_data()
{
    QTest::addColumn<TActiveInstrument>("kind");
    QTest::newRow("pump") << aiK2040;
    QTest::newRow("detector") << aiK6040;
    QTest::newRow("autosampler") << aiK7290;
}

void TestServiceCore::dataFileGivesTheSamePage()
{
    QFETCH(TActiveInstrument, kind);
    // Every field a value of its own, so that one read back into another field shows.
    int next = 1;
    // A 4-digit field gets the number itself. An 8-digit field gets it in both 16-bit halves:
    // number 3 gives 0x00030003.
    const auto value = [&next](int digits) {
        const int number = next++;
        return Dec2Hex(digits == 8 ? 0x00010001 * number : number, digits);
    };
    for (int id = 0; id < SettingGroupCount; ++id) {
        for (const TSettingRow& row : SettingGroup(TSettingGroupId(id)).Rows) {
            // Only rows backed by a record are filled, through the row's pointer into the settings
            // data.
            if (row.Record)
                *row.Record = value(row.IsWide() ? 8 : 4);
        }
    }
    TReportData data = CurrentReportData(false);
    data.DeviceData = {"DET-01", "ORVAN",           "OEM-7", "ACME", "00012", DeviceClassBits("0021"),
                       "1.23",   OptionBits("0003")};
    data.K6040Params = {
        "7550",  "7551",
        "22000", "22001",
        "12.5",  "395",
        "858.5", "312",
        "88",    {"1D7E", "1D7F", "55F0", "55F1", "007D", "018B", "002F28A8", "00000138", "00000058"}};
    // The empty third reference entry must survive the round trip without changing the page.
    data.K6040Scan.RefData = {"0015B3A2", "0016F0C4", ""};
    data.K6040Scan.SignalData = {"00001F40", "00003A98"};
    data.K6040Scan.View = TScanView{180, 700, 0, 1600000};

    QString error;
    const std::optional<TReportData> back = ReadReportJson(ReportDataJson(data, kind), error);
    QVERIFY2(back, qPrintable(error));
    // The data read back must draw the same page, operation by operation, as the data it was
    // written from.
    QCOMPARE(PageOps(*back, kind), PageOps(data, kind));
    if (kind == aiK6040)
        QCOMPARE(back->K6040Params, data.K6040Params);
    // These settings were filled through the row pointers above; clearing them keeps the values
    // out of later rows and tests.
    K7180_Data_SystemSettings = {};
    K7180_Data_MotorSettings = {};
    K7180_Data_PosIPort = {};
    K7180_Data_PosWPort = {};
    K7180_Data_VarPos = {};
    K7180_Data_Rack1 = {};
    K7180_Data_Rack2 = {};
}

void TestServiceCore::unreadKeysAreLeftOut()
{
    TReportData data;
    data.DeviceData.Serial = QStringLiteral("00012");
    const QByteArray json =
        ReportDataJson(data, aiK2040, {QStringLiteral("DeviceClass"), QStringLiteral("ManufacturerID")});
    QString error;
    QVERIFY(ReadReportJson(json, error));
    QVERIFY(!json.contains("DeviceClass"));
    QVERIFY(!json.contains("ManufacturerID"));
    // Options was not in the list, so it is still written, and the file as a whole still reads
    // back.
    QVERIFY(json.contains("\"Options\""));
    QVERIFY(json.contains("\"00012\""));
}

QTEST_MAIN(TestServiceCore)
#include "tst_ServiceCore.moc"
