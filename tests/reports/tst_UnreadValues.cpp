// The values of a protocol that were not read from the instrument: which they are for each kind, how they
// are named, and that the names and registers are those of the page and of the panels.
#include "ReportTestKit.h"
#include "reports/UnreadValues.h"

#include "autosampler/core/SettingsTables.h"
#include "modbus/Modbus.h"
#include "panels/core/K6040ProtocolCollection.h"

#include <QTest>

// Registers these report types with Qt's meta-type system so that QTest data columns can hold them
// and QFETCH can read them back.
Q_DECLARE_METATYPE(TActiveInstrument)
Q_DECLARE_METATYPE(TReportData)
Q_DECLARE_METATYPE(TCommon_Data_DeviceData)

namespace {

using namespace ReportTestKit;

// An identity with every text field set and one class bit on, so that no identity value counts as
// unread.
TCommon_Data_DeviceData FullIdentity()
{
    TCommon_Data_DeviceData identity;
    identity.ManufacturerDeviceID = QStringLiteral("K7290");
    identity.ManufacturerID = QStringLiteral("ORVAN");
    identity.OEMDeviceID = QStringLiteral("OEM-S1");
    identity.OEMID = QStringLiteral("ACME");
    identity.Serial = QStringLiteral("00012");
    identity.Version = QStringLiteral("1.23");
    identity.DeviceClass[1] = true;
    return identity;
}

// The detector's values are given as text such as "0" and "0.0". Because the "all read" rows
// expect nothing to be named, a value counts as read when it is not empty, whether or not it is
// zero.
TK6040_Params FullDetector()
{
    TK6040_Params params;
    for (QString* shown : {&params.u16_DAC_Offset_Zero_1, &params.u16_DAC_Offset_Zero_2,
                           &params.u16_DAC_Offset_Span_1, &params.u16_DAC_Offset_Span_2, &params.u16_FilterWL,
                           &params.u32_Ignitions_D2, &params.u32_Energy_D2})
        *shown = QStringLiteral("0");
    params.u16_Integration_Time = QStringLiteral("125.5");
    params.u32_Runtime_D2 = QStringLiteral("0.0");
    return params;
}

// A scan of 612 reference blocks and 612 signal blocks. The scan rows below clear one block or a
// whole side, and the scan is then named unread as one value.
TK6040_Scan FullScan()
{
    TK6040_Scan scan;
    for (int i = 0; i < 612; ++i) {
        scan.RefData << QStringLiteral("00000000");
        scan.SignalData << QStringLiteral("00001F40");
    }
    return scan;
}

// The records belong to the rows of the setting groups that "Read All" covers, and they stay
// filled between tests. Rows without a record are skipped.
void ClearAutosamplerRecords()
{
    for (TSettingGroupId id : ReadAllGroups()) {
        for (const TSettingRow& row : SettingGroup(id).Rows) {
            if (row.Record)
                row.Record->clear();
        }
    }
}

// The autosampler's records as "Read All" leaves them, every register answered with `digits`.
TK7290ReportRecords ReadAllRecords(const QString& digits = QStringLiteral("0000"))
{
    // Gives every record the same digits, as if each register had answered.
    for (TSettingGroupId id : ReadAllGroups()) {
        for (const TSettingRow& row : SettingGroup(id).Rows) {
            if (row.Record)
                *row.Record = digits;
        }
    }
    // Builds the report from the filled records and keeps only its autosampler part. The records
    // are then cleared so that later tests start from blank records.
    const TK7290ReportRecords records = CurrentReportData(false).K7290;
    ClearAutosamplerRecords();
    return records;
}

// One report with every part filled, so a single value serves the "all read" and "failed" rows of
// all three instruments.
TReportData Full()
{
    TReportData data;
    data.DeviceData = FullIdentity();
    data.K6040Params = FullDetector();
    data.K6040Scan = FullScan();
    data.K7290 = ReadAllRecords();
    return data;
}

// The identity values in page order. The pump's page shows the first seven, without "Options".
const QStringList IdentityCaptions = {"Manufacturer ID", "Device ID", "OEM ID",           "OEM Device ID",
                                      "DeviceClass",     "Serial",    "Firmware Version", "Options"};

const QStringList DetectorCaptions = {"Offset-0 (Channel-1)", "Offset-Span (Channel-1)",
                                      "Offset-0 (Channel-2)", "Offset-Span (Channel-2)",
                                      "Integration Time",     "Cut-Off Filter Wavelength",
                                      "D2-Lamp Runtime",      "D2-Lamp Ignitions",
                                      "D2-Lamp Energy",       "Spectrum Scan"};

// The autosampler's values as its page lists them: the system settings, then each section's rows.
QStringList AutosamplerCaptions()
{
    // The ten system settings come first. The sections follow, each label suffixed with its
    // section, e.g. "Y-Axis (Motor Speed)". That makes 10 + 3×7 + 3×4 + 2×8 = 59 captions, the
    // count checked at the end of autosamplerRegistersReachTheirRecords.
    QStringList captions = {"Vial-Sensor Depth", "Air Segment",    "Liquid Wait-Time", "Transfer Segment",
                            "Extra Volume",      "Impulse Length", "Sample Loop",      "Vial Sensor",
                            "Syringe Type",      "Avail. Rack-#"};
    const QStringList motors = {"X-Axis", "Y-Axis", "Syringe", "A-Needle", "I-Needle", "S-Valve", "I-Valve"};
    const QStringList ports = {"I-Needle", "A-Needle", "X-Axis", "Y-Axis"};
    const QStringList racks = {"I-Needle", "A-Needle", "Start-X", "Start-Y",
                               "End-X",    "End-Y",    "Num-X",   "Num-Y"};
    // The three motor sections share one label list, and the three port sections share another.
    const std::pair<const char*, const QStringList*> sections[] = {
        {"Motor Acceleration", &motors}, {"Motor Speed", &motors}, {"Motor Step-Mode", &motors},
        {"Injection Port", &ports},      {"Wash Port", &ports},    {"Needle Service", &ports},
        {"Vial Rack-1", &racks},         {"Vial Rack-2", &racks}};
    for (const auto& [section, labels] : sections) {
        for (const QString& label : *labels)
            captions << QStringLiteral("%1 (%2)").arg(label, QLatin1String(section));
    }
    return captions;
}

// The register map each instrument is checked against. The autosampler uses TMBK7180. aiK2040
// breaks out of the switch, so it, and any value not listed, gets the pump's map.
std::unique_ptr<TModbus> MapOf(TActiveInstrument instrument)
{
    switch (instrument) {
    case aiK7290:
        return std::make_unique<TMBK7180>();
    case aiK6040:
        return std::make_unique<TMBK6040>();
    case aiK2040:
        break;
    }
    return std::make_unique<TMBK2040>();
}

} // namespace

class TestUnreadValues : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void cleanup();
    void unread_data();
    void unread();
    void identityBitSets_data();
    void identityBitSets();
    void dataFileNamesMissingBitSets_data();
    void dataFileNamesMissingBitSets();
    void labelsAreThePagesInItsOrder_data();
    void labelsAreThePagesInItsOrder();
    void registersAreTheInstruments_data();
    void registersAreTheInstruments();
    void autosamplerRegistersReachTheirRecords();
    void text_data();
    void text();
};

// QTest runs this after each test, so records filled by ReadAllRecords or
// autosamplerRegistersReachTheirRecords do not leak into the next test.
void TestUnreadValues::cleanup()
{
    ClearAutosamplerRecords();
}

void TestUnreadValues::unread_data()
{
    QTest::addColumn<TActiveInstrument>("instrument");
    QTest::addColumn<TReportData>("data");
    QTest::addColumn<QStringList>("failed");
    QTest::addColumn<QStringList>("unread");

    // A blank report names every value on the instrument's page, in page order.
    const QStringList pumpIdentity = IdentityCaptions.mid(0, 7); // no option boxes on the pump's page
    QTest::newRow("pump, never read") << aiK2040 << TReportData() << QStringList() << pumpIdentity;
    QTest::newRow("detector, never read")
        << aiK6040 << TReportData() << QStringList() << IdentityCaptions + DetectorCaptions;
    QTest::newRow("autosampler, never read")
        << aiK7290 << TReportData() << QStringList() << IdentityCaptions + AutosamplerCaptions();

    // Each "all read" row expects an empty list, because Full() fills every part for each
    // instrument.
    for (const auto& [name, instrument] :
         {std::pair{"pump", aiK2040}, std::pair{"detector", aiK6040}, std::pair{"autosampler", aiK7290}})
        QTest::addRow("%s, all read", name) << instrument << Full() << QStringList() << QStringList();

    // Failed reads leave older values in the records: they count all the same, in page order, whatever
    // order the panel lists them in. Registers that are not on the page do not count.
    QTest::newRow("pump, failed") << aiK2040 << Full()
                                  << QStringList{"Version", "Serial", "Options", "u16_Acc_Motor_X"}
                                  << QStringList{"Serial", "Firmware Version"};
    // "u16_DarkCur_Ref" is dropped. DeviceClass comes before Serial, as on the page, although the
    // failed list has them the other way round. In the pump row above, "Version" is reported as
    // "Firmware Version", and "Options" is dropped because the pump's page has no options.
    QTest::newRow("detector, failed")
        << aiK6040 << Full()
        << QStringList{"u16_Integration_Time", "Serial", "DeviceClass", "u16_DarkCur_Ref"}
        << QStringList{"DeviceClass", "Serial", "Integration Time"};
    // "u16_MaxMotor_X" is dropped. The rest come out in page order: identity, then system
    // settings, then the sections in drawing order. "u16_VPos_PosX" becomes "X-Axis (Needle
    // Service)".
    QTest::newRow("autosampler, failed")
        << aiK7290 << Full()
        << QStringList{"u32_Rack2_Depth_NA", "u16_Speed_Motor_Y", "u16_StepMode_Motor_SyringeValve",
                       "u16_VPos_PosX",      "u16_SyringeType",   "Options",
                       "u16_MaxMotor_X"}
        << QStringList{"Options",
                       "Syringe Type",
                       "Y-Axis (Motor Speed)",
                       "S-Valve (Motor Step-Mode)",
                       "X-Axis (Needle Service)",
                       "A-Needle (Vial Rack-2)"};

    // Never read and failed: named once.
    TReportData partial = Full();
    // Serial is both cleared and in the failed list, yet it appears once. Runtime is only cleared
    // and Energy is only failed, and both are named.
    partial.DeviceData.Serial.clear();
    partial.K6040Params.u32_Runtime_D2.clear();
    QTest::newRow("detector, partly never read")
        << aiK6040 << partial << QStringList{"Serial", "u32_Energy_D2"}
        << QStringList{"Serial", "D2-Lamp Runtime", "D2-Lamp Energy"};
    partial = Full();
    partial.K7290.SystemSettings.u16_SyringeType.clear(); // prints "Big Drive" all the same
    partial.K7290.Rack1.u16_NumY.clear();
    QTest::newRow("autosampler, partly never read")
        << aiK7290 << partial << QStringList() << QStringList{"Syringe Type", "Num-Y (Vial Rack-1)"};

    // A scan is read whole or not at all.
    partial = Full();
    // Clearing one of the 612 signal blocks is enough to name the whole scan.
    partial.K6040Scan.SignalData[300].clear();
    QTest::newRow("scan with a block not answered")
        << aiK6040 << partial << QStringList() << QStringList{"Spectrum Scan"};
    partial = Full();
    partial.K6040Scan.RefData.clear();
    QTest::newRow("scan without reference")
        << aiK6040 << partial << QStringList() << QStringList{"Spectrum Scan"};
}

void TestUnreadValues::unread()
{
    QFETCH(TActiveInstrument, instrument);
    QFETCH(TReportData, data);
    QFETCH(QStringList, failed);
    QFETCH(QStringList, unread);
    // The failed registers are passed apart from the data.
    QCOMPARE(UnreadValues(instrument, data, failed), unread);
}

void TestUnreadValues::identityBitSets_data()
{
    QTest::addColumn<TCommon_Data_DeviceData>("identity");
    QTest::addColumn<QStringList>("unreadRegisters");
    QTest::addColumn<QStringList>("unread");

    // The boxes of a never-read identity look like bits read as 0.
    QTest::newRow("never read") << TCommon_Data_DeviceData() << QStringList() << IdentityCaptions;
    TCommon_Data_DeviceData identity = FullIdentity();
    // Text fields set and all bits off: the classes count as read, not as missing.
    identity.DeviceClass = {};
    QTest::newRow("read as 0") << identity << QStringList() << QStringList();
    // Here the report's own UnreadRegisters names the value rather than a failed list.
    QTest::newRow("named by the data") << identity << QStringList{"Options"} << QStringList{"Options"};
    identity = TCommon_Data_DeviceData();
    identity.DeviceClass[5] = true;
    // All text fields are empty and one class bit is on. The text values are named, DeviceClass is
    // not, and Options is named only through UnreadRegisters.
    QTest::newRow("only the classes")
        << identity << QStringList{"Options"}
        << QStringList{"Manufacturer ID", "Device ID",        "OEM ID", "OEM Device ID",
                       "Serial",          "Firmware Version", "Options"};
}

void TestUnreadValues::identityBitSets()
{
    QFETCH(TCommon_Data_DeviceData, identity);
    QFETCH(QStringList, unreadRegisters);
    QFETCH(QStringList, unread);
    // Full() keeps every other part read, so only identity values can appear. The two-argument
    // call relies on the data's UnreadRegisters.
    TReportData data = Full();
    data.DeviceData = identity;
    data.UnreadRegisters = unreadRegisters;
    QCOMPARE(UnreadValues(aiK6040, data), unread);
}

void TestUnreadValues::dataFileNamesMissingBitSets_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QStringList>("unreadRegisters");
    // Reading a data file records in UnreadRegisters each bit set it does not give. A missing
    // identity lists both. A null DeviceClass lists only that one, since Options "0" counts as
    // given.
    QTest::newRow("no identity") << QByteArray("{}") << QStringList{"DeviceClass", "Options"};
    QTest::newRow("null") << QByteArray(R"({"identity": {"DeviceClass": null, "Options": "0"}})")
                          << QStringList{"DeviceClass"};
    QTest::newRow("both given") << QByteArray(R"({"identity": {"DeviceClass": [true], "Options": "0000"}})")
                                << QStringList();
}

void TestUnreadValues::dataFileNamesMissingBitSets()
{
    QFETCH(QByteArray, json);
    QFETCH(QStringList, unreadRegisters);
    QString error;
    const std::optional<TReportData> data = ReadReportJson(json, error);
    // If parsing fails, the parser's error text becomes the failure message.
    QVERIFY2(data, qPrintable(error));
    QCOMPARE(data->UnreadRegisters, unreadRegisters);
}

void TestUnreadValues::labelsAreThePagesInItsOrder_data()
{
    QTest::addColumn<TActiveInstrument>("instrument");
    QTest::newRow("pump") << aiK2040;
    QTest::newRow("detector") << aiK6040;
    QTest::newRow("autosampler") << aiK7290;
}

// Each caption is a label drawn on the page (its section's title drawn before it where it names one), and
// the list follows the drawing order.
void TestUnreadValues::labelsAreThePagesInItsOrder()
{
    QFETCH(TActiveInstrument, instrument);
    TRendered rendered;
    rendered.Page.ActiveInstrument = instrument;
    rendered.Page.GeneratePages(rendered.Canvas);
    const QList<TDrawOp>& ops = rendered.Canvas.Ops();

    // Index of the previous caption's match. Each caption is looked for after it, so the list must
    // follow the drawing order.
    qsizetype last = -1;
    for (const TPrintedValue& value : PrintedValues(instrument, TReportData())) {
        QString label = value.Caption;
        qsizetype from = last + 1;
        // For a caption like "Y-Axis (Motor Speed)", mid strips " (" and ")" and gives "MOTOR
        // SPEED", the title as drawn. If that title is drawn, only "Y-Axis" is searched for, from
        // the title onward. If not, as with "Offset-0 (Channel-1)", the whole caption must be
        // drawn as one text.
        if (label.endsWith(QLatin1Char(')')) && label.contains(QLatin1String(" ("))) {
            const qsizetype open = label.lastIndexOf(QLatin1String(" ("));
            const QString section = label.mid(open + 2, label.size() - open - 3).toUpper();
            const auto title = std::find_if(ops.begin(), ops.end(), [&](const TDrawOp& op) {
                return op.Kind == TDrawOp::opText && op.Text == section;
            });
            if (title != ops.end()) {
                label.truncate(open);
                from = std::max(from, qsizetype(title - ops.begin()));
            }
        }
        // The scan is drawn as an upper-case heading rather than as a label.
        if (value.Caption == QLatin1String("Spectrum Scan"))
            label = QStringLiteral("SPECTRUM SCAN");
        // Only a bare label or one followed by ":" or "::" matches. A longer text that merely
        // starts with the label does not.
        const auto drawn = std::find_if(ops.begin() + from, ops.end(), [&](const TDrawOp& op) {
            if (op.Kind != TDrawOp::opText || !op.Text.startsWith(label))
                return false;
            const QString rest = op.Text.mid(label.size());
            return rest.isEmpty() || rest == QLatin1String(":") || rest == QLatin1String("::");
        });
        QVERIFY2(drawn != ops.end(), qPrintable(value.Caption));
        last = drawn - ops.begin();
    }
}

void TestUnreadValues::registersAreTheInstruments_data()
{
    labelsAreThePagesInItsOrder_data();
}

// A misspelt register would never match a failed read.
void TestUnreadValues::registersAreTheInstruments()
{
    QFETCH(TActiveInstrument, instrument);
    const std::unique_ptr<TModbus> map = MapOf(instrument);
    QStringList registers;
    for (const TPrintedValue& value : PrintedValues(instrument, TReportData())) {
        if (value.Caption == QLatin1String("Spectrum Scan")) {
            // The scan has no single register; it is judged by its blocks.
            QVERIFY(value.Register.isEmpty());
            continue;
        }
        QVERIFY2(map->SelectField(value.Register), qPrintable(value.Register));
        QVERIFY2(!registers.contains(value.Register), qPrintable(value.Register));
        registers << value.Register;
        // What the panel reads for the protocol.
        if (instrument == aiK6040)
            QVERIFY2(TK6040ProtocolCollection::Fields().contains(value.Register), qPrintable(value.Register));
        if (instrument == aiK7290)
            QVERIFY2(ReadAllFields().contains(value.Register), qPrintable(value.Register));
    }
}

// One register read by "Read All" at a time: exactly its value on the page counts as read.
void TestUnreadValues::autosamplerRegistersReachTheirRecords()
{
    // The registers of every value on the autosampler page, in page order.
    QStringList onPage;
    for (const TPrintedValue& value : PrintedValues(aiK7290, TReportData()))
        onPage << value.Register;
    int printed = 0;
    for (TSettingGroupId id : ReadAllGroups()) {
        for (const TSettingRow& row : SettingGroup(id).Rows) {
            if (!row.Record)
                continue;
            // Only one record is filled per pass. Clearing first keeps the previous pass's "0001"
            // from counting.
            ClearAutosamplerRecords();
            *row.Record = QStringLiteral("0001");
            QStringList read;
            for (const TPrintedValue& value : PrintedValues(aiK7290, CurrentReportData(false))) {
                if (value.Read)
                    read << value.Register;
            }
            const bool printedField = onPage.contains(row.FieldName());
            // A record whose field is not on the page must mark nothing as read.
            QCOMPARE(read, printedField ? QStringList{row.FieldName()} : QStringList());
            printed += printedField;
        }
    }
    // The rows reaching the page number as many as its 59 captions.
    QCOMPARE(printed, AutosamplerCaptions().size());
}

void TestUnreadValues::text_data()
{
    QTest::addColumn<QStringList>("captions");
    QTest::addColumn<QString>("text");
    // No captions give an empty string. One caption takes the singular wording, and more take the
    // plural with the count first.
    QTest::newRow("none") << QStringList() << QString();
    QTest::newRow("one") << QStringList{"Serial"}
                         << "1 value on this protocol was not read from the instrument: Serial";
    QTest::newRow("five")
        << QStringList{"Serial", "Integration Time", "D2-Lamp Runtime", "D2-Lamp Energy", "Spectrum Scan"}
        << "5 values on this protocol were not read from the instrument: Serial, Integration "
           "Time, D2-Lamp Runtime, D2-Lamp Energy, Spectrum Scan";
}

void TestUnreadValues::text()
{
    QFETCH(QStringList, captions);
    QFETCH(QString, text);
    QCOMPARE(UnreadValuesText(captions), text);
}

// QTEST_MAIN supplies main(). The .moc include is needed because the Q_OBJECT class is declared in
// this .cpp file.
QTEST_MAIN(TestUnreadValues)
#include "tst_UnreadValues.moc"
