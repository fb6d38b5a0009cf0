// The autosampler's logic without a window: status and position blocks, settings and command conversions,
// the "Read All" order and progress, the motor-ready wait and the receive dispatcher.
#include "autosampler/core/K7180Records.h"
#include "autosampler/core/MotionCommands.h"
#include "autosampler/core/MotorReadyWait.h"
#include "autosampler/core/ReadAllProgress.h"
#include "autosampler/core/ReceiveDispatcher.h"
#include "autosampler/core/SequenceRun.h"
#include "autosampler/core/SettingsTables.h"
#include "autosampler/core/StatusBlocks.h"
#include "comm/RegisterTransaction.h"

#include <cmath>
#include <limits>

#include <QTest>
#include <QTimer>

namespace {

// Returns the digits as given, or zeros of the register's width when empty. Size counts hex
// digits: 4 for a 16-bit register, 8 for a 32-bit one.
QString Word(const QString& digits, int size = 4)
{
    return digits.isEmpty() ? QString(size, '0') : digits;
}

// A status block of 44 digits from its registers, in address order (counters low word first); an empty
// argument is a register of zeros.
QString StatusBlock(const QString& cyclesI = {}, const QString& temperature = {}, const QString& sensors = {},
                    const QString& rack = {}, const QString& motors = {}, const QString& io = {})
{
    // Widths add up to 8 + 8 + 7 × 4 = 44 digits. The second 32-bit counter and the first and last
    // 16-bit words are always zeros here.
    return Word(cyclesI, 8) + Word({}, 8) + Word({}) + Word(temperature) + Word(sensors) + Word(rack) +
           Word(motors) + Word(io) + Word({});
}

// Widths add up to 3 × 8 + 4 × 4 = 40 digits. The second and third 32-bit words and the word after
// X are always zeros.
QString PositionBlock(const QString& syringe = {}, const QString& x = {}, const QString& sValve = {},
                      const QString& iValve = {})
{
    return Word(syringe, 8) + Word({}, 8) + Word({}, 8) + Word(x) + Word({}) + Word(sValve) + Word(iValve);
}

// Flattens a plan to "read field" or "field=data" in plan order, so a whole plan compares as one
// list.
QStringList Written(const TCommandPlan& plan)
{
    QStringList texts;
    for (const TPlannedTransaction& item : plan.Items)
        texts << (item.Access == mbaRead ? "read " + item.Field : item.Field + "=" + item.Data);
    return texts;
}

const TSettingRow& Row(const char* field)
{
    // Looks up a settings row by field name; Q_ASSERT checks in debug builds that the name exists.
    const TSettingRow* row = FindSetting(QLatin1String(field));
    Q_ASSERT(row);
    return *row;
}

} // namespace

class TestAutosamplerCore : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void motorStates_data();
    void motorStates();
    void statusBlock_data();
    void statusBlock();
    void positionBlock_data();
    void positionBlock();
    void settingShown_data();
    void settingShown();
    void settingLists_data();
    void settingLists();
    void settingWrites_data();
    void settingWrites();
    void rackDefaultsAndWriteOrder();
    void refusals_data();
    void refusals();
    void typedNumbersOfAnySize_data();
    void typedNumbersOfAnySize();
    void conversionsOfAnyDouble();
    void commandConversions_data();
    void commandConversions();
    void everyCommandBuildsFrames();
    void readAllOrder();
    void readAllProgress();
    void motorReadyWait();
    void motorReadyWaitTakesOnlyItsOwnAnswers();
    void motorReadyWaitAsksOnceAtATime();
    void dispatcherRunsEveryMatch();
    void recordsStartEmpty();
};

void TestAutosamplerCore::initTestCase()
{
    // Makes C the default locale, so numbers use a dot and no group separator whatever the
    // machine's locale. The checks compare exact strings such as "22.5".
    QLocale::setDefault(QLocale::c());
}

void TestAutosamplerCore::motorStates_data()
{
    QTest::addColumn<QString>("word");
    // The first motor in this order is bit 0. So 0008, which is bit 3, is the fourth motor, X.
    QTest::addColumn<QString>("idle"); // Y NA NI X VI S VS
    QTest::newRow("007F all idle") << "007F"
                                   << "1111111";
    QTest::newRow("0000 all running") << "0000"
                                      << "0000000";
    QTest::newRow("0008 only X idle") << "0008"
                                      << "0001000";
    // Bit 7 is not a motor, so 00FF shows the same seven states as 007F.
    QTest::newRow("00FF bit 7 is no motor") << "00FF"
                                            << "1111111";
}

void TestAutosamplerCore::motorStates()
{
    QFETCH(QString, word);
    QFETCH(QString, idle);
    const TK7180StatusBlock block = DecodeStatusRegs(StatusBlock({}, {}, {}, {}, word));
    QString shown;
    for (bool state : block.MotorIdle)
        shown += state ? '1' : '0';
    QCOMPARE(shown, idle);
    QCOMPARE(MotorStateText(true), QStringLiteral("IDLE"));
    QCOMPARE(MotorStateText(false), QStringLiteral("RUN"));
}

void TestAutosamplerCore::statusBlock_data()
{
    QTest::addColumn<QString>("data");
    QTest::addColumn<QString>("cyclesI");
    QTest::addColumn<QString>("temperature");
    QTest::addColumn<QString>("sensorsOn"); // Y NA NI X VI S VS, then the vial sensor
    QTest::addColumn<QString>("rack");
    QTest::addColumn<QString>("io"); // Output 1, Output 2, Input 1, Input 2, Input 3
    QTest::newRow("sensor word 1001: X and vial") << StatusBlock({}, {}, "1001") << "0"
                                                  << "0.0"
                                                  << "00010001"
                                                  << "0000"
                                                  << "00000";
    // 0x1C6B has exactly eight bits set, one per flag, so the flags are not the low eight bits of
    // the word.
    QTest::newRow("every sensor bit") << StatusBlock({}, {}, "1C6B") << "0"
                                      << "0.0"
                                      << "11111111"
                                      << "0000"
                                      << "00000";
    // The low word comes first: 0001 is the low half and 0002 the high half. 2 × 65536 + 1 =
    // 65538.
    QTest::newRow("cycles 00020001 low word first") << StatusBlock("00020001") << "65538"
                                                    << "0.0"
                                                    << "00000000"
                                                    << "0000"
                                                    << "00000";
    // All 32 bits set gives 4294967295, so the counter is decoded unsigned, not as a negative
    // number.
    QTest::newRow("counter above 31 bits") << StatusBlock("FFFFFFFF") << "4294967295"
                                           << "0.0"
                                           << "00000000"
                                           << "0000"
                                           << "00000";
    // 0x00E1 is 225, shown in tenths as 22.5.
    QTest::newRow("temperature 00E1") << StatusBlock({}, "00E1") << "0"
                                      << "22.5"
                                      << "00000000"
                                      << "0000"
                                      << "00000";
    // The rack word is shown as its hex digits, not as a number. The I/O word 0x0015 is binary
    // 10101, read bit 0 first.
    QTest::newRow("rack digits as they came, digital I/O")
        << StatusBlock({}, {}, {}, "0A03", {}, "0015") << "0"
        << "0.0"
        << "00000000"
        << "0A03"
        << "10101";
    // An empty reply decodes to zero counters, an empty rack text and every flag off.
    QTest::newRow("timed out: all empty") << QString() << "0"
                                          << "0.0"
                                          << "00000000"
                                          << ""
                                          << "00000";
}

void TestAutosamplerCore::statusBlock()
{
    QFETCH(QString, data);
    QFETCH(QString, cyclesI);
    QFETCH(QString, temperature);
    QFETCH(QString, sensorsOn);
    QFETCH(QString, rack);
    QFETCH(QString, io);
    const TK7180StatusBlock block = DecodeStatusRegs(data);
    QCOMPARE(block.CyclesI, cyclesI);
    QCOMPARE(block.Temperature, temperature);
    QString sensors;
    for (bool on : block.SensorOn)
        sensors += on ? '1' : '0';
    sensors += block.VialSensorOn ? '1' : '0';
    QCOMPARE(sensors, sensorsOn);
    QCOMPARE(block.InstalledRack, rack);
    QString ioBits;
    for (bool on : block.DigitalIO)
        ioBits += on ? '1' : '0';
    QCOMPARE(ioBits, io);
    // For an empty reply the second counter is "0" too, and every motor reads as running, not
    // idle.
    if (data.isEmpty()) {
        QCOMPARE(block.CyclesS, QStringLiteral("0"));
        for (bool idle : block.MotorIdle)
            QVERIFY(!idle);
    }
    QCOMPARE(OnOffText(true), QStringLiteral("ON"));
    QCOMPARE(OnOffText(false), QStringLiteral("OFF"));
}

void TestAutosamplerCore::positionBlock_data()
{
    QTest::addColumn<QString>("data");
    QTest::addColumn<QString>("x");
    QTest::addColumn<QString>("syringe");
    QTest::addColumn<QString>("syringeValve");
    QTest::addColumn<QString>("injectionValve");
    // 0x2264 is 8804, shown as 96.2 mm.
    QTest::newRow("X 2264 is 96.2 mm") << PositionBlock({}, "2264") << "96.2"
                                       << "0.0"
                                       << "WASH"
                                       << "INJECT";
    // The syringe word arrives low half first: AFFE then 0003 makes 0x0003AFFE = 241662. That is
    // the count NeedleMoveSteps gives for 60.0 mm.
    QTest::newRow("syringe AFFE0003 is 60.0 mm") << PositionBlock("AFFE0003") << "0.0"
                                                 << "60.0"
                                                 << "WASH"
                                                 << "INJECT";
    QTest::newRow("valves 0001") << PositionBlock({}, {}, "0001", "0001") << "0.0"
                                 << "0.0"
                                 << "NEEDLE"
                                 << "LOAD";
    // Zero words give WASH and INJECT. 0001, 0002, 0100 and an empty reply all give NEEDLE and
    // LOAD.
    QTest::newRow("any other value is needle and load") << PositionBlock({}, {}, "0002", "0100") << "0.0"
                                                        << "0.0"
                                                        << "NEEDLE"
                                                        << "LOAD";
    QTest::newRow("timed out") << QString() << "0.0"
                               << "0.0"
                               << "NEEDLE"
                               << "LOAD";
}

void TestAutosamplerCore::positionBlock()
{
    QFETCH(QString, data);
    QFETCH(QString, x);
    QFETCH(QString, syringe);
    QFETCH(QString, syringeValve);
    QFETCH(QString, injectionValve);
    const TK7180PositionBlock block = DecodePositionRegs(data);
    QCOMPARE(block.Position[axX], x);
    QCOMPARE(block.Position[axS], syringe);
    QCOMPARE(block.Position[axY], QStringLiteral("0.0"));
    QCOMPARE(block.SyringeValve, syringeValve);
    QCOMPARE(block.InjectionValve, injectionValve);
}

void TestAutosamplerCore::settingShown_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("data");
    QTest::addColumn<QString>("shown");
    // Setting data is the register text in number order: 0x0003AFFE = 241662 steps is 60.0 mm,
    // like the position block above.
    QTest::newRow("syringe steps 0003AFFE") << "u32_Syringe_Steps"
                                            << "0003AFFE"
                                            << "60.0";
    // 0x3003 is 12291, which is what SpeedRegister gives for 2200. So the display inverts that
    // conversion.
    QTest::newRow("speed 12291") << "u16_Speed_Motor_X"
                                 << "3003"
                                 << "2200";
    // Impulse length is in tenths: 10 is shown as 1, without a decimal.
    QTest::newRow("impulse 10 tenths is 1 s") << "u16_ImpulseLength"
                                              << "000A"
                                              << "1";
    // Also in tenths, but shown with one decimal: 0x001E = 30 gives 3.0.
    QTest::newRow("air segment in tenths") << "u16_AirSegment"
                                           << "001E"
                                           << "3.0";
    // 0x00028510 = 165136 steps, shown as 41.0 mm.
    QTest::newRow("rack depth, precision 6") << "u32_Rack1_Depth_NI"
                                             << "00028510"
                                             << "41.0";
    // 0x53FE = 21502, shown as 235.0.
    QTest::newRow("rack start X") << "u16_Rack2_Start_X"
                                  << "53FE"
                                  << "235.0";
    QTest::newRow("acceleration as it is") << "u16_Acc_Motor_Syringe"
                                           << "0008"
                                           << "8";
    // An empty reply shows 0.0 for this field.
    QTest::newRow("time-out shows 0") << "u16_MaxMotor_X"
                                      << ""
                                      << "0.0";
}

void TestAutosamplerCore::settingShown()
{
    QFETCH(QString, field);
    QFETCH(QString, data);
    QFETCH(QString, shown);
    // Row takes a C string, so the field name is converted to Latin-1 first.
    QCOMPARE(SettingText(Row(field.toLatin1().constData()), data), shown);
}

void TestAutosamplerCore::settingLists_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("data");
    QTest::addColumn<int>("current");
    QTest::addColumn<int>("selected");
    QTest::newRow("volume 2710 is 1000 µl") << "u16_Syringe_Volume"
                                            << "2710" << 2 << 3;
    // 0x0BB8 = 3000 is not in the code list, so the current index comes back unchanged.
    QTest::newRow("volume 0BB8 keeps the selection") << "u16_Syringe_Volume"
                                                     << "0BB8" << 1 << 1;
    QTest::newRow("volume time-out keeps it") << "u16_Syringe_Volume"
                                              << "" << 4 << 4;
    QTest::newRow("syringe type 2 is Small Drive") << "u16_SyringeType"
                                                   << "0002" << 0 << 1;
    // Unlike the volume, the syringe type answers an empty reply with -1, not with the current
    // index.
    QTest::newRow("syringe type time-out selects nothing") << "u16_SyringeType"
                                                           << "" << 0 << -1;
    QTest::newRow("step mode 3 is 1/16-Step") << "u16_StepMode_Motor_X"
                                              << "0003" << 0 << 3;
    // Step-mode codes 0 to 3 index the four items directly. 4 gives -1, and an empty reply gives 0
    // whatever is current.
    QTest::newRow("step mode 4 selects nothing") << "u16_StepMode_Motor_Y"
                                                 << "0004" << 0 << -1;
    QTest::newRow("step mode time-out is 1-Step") << "u16_StepMode_Motor_Y"
                                                  << "" << 2 << 0;
    // Interface code 3 selects index 3 even when nothing was selected before.
    QTest::newRow("interface 3 is Serial") << "DeviceActiveInterface"
                                           << "0003" << -1 << 3;
}

void TestAutosamplerCore::settingLists()
{
    QFETCH(QString, field);
    QFETCH(QString, data);
    QFETCH(int, current);
    QFETCH(int, selected);
    QCOMPARE(SettingIndex(Row(field.toLatin1().constData()), data, current), selected);
    QCOMPARE(SettingItems(Row("u16_StepMode_Motor_X")),
             (QStringList{"1-Step", "1/2-Step", "1/4-Step", "1/16-Step"}));
    QCOMPARE(SettingItems(Row("u16_Syringe_Volume")),
             (QStringList{"100 µl", "250 µl", "500 µl", "1000 µl", "2500 µl", "5000 µl"}));
    // Each code is the volume times ten in hex: 100 µl is 0x03E8 = 1000, and 5000 µl is 0xC350 =
    // 50000.
    QCOMPARE(SyringeVolumeCodes(), (QStringList{"03E8", "09C4", "1388", "2710", "61A8", "C350"}));
}

void TestAutosamplerCore::settingWrites_data()
{
    QTest::addColumn<int>("group");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("data");
    // Every row of the group gets the same text and index. Text feeds typed rows and index feeds
    // list rows, so each data row checks just one field.
    QTest::newRow("syringe 30.0 mm") << int(sgSyringe) << "u32_Syringe_Steps"
                                     << "30.0" << 3 << "0001D7FF";
    QTest::newRow("syringe volume code") << int(sgSyringe) << "u16_Syringe_Volume"
                                         << "30.0" << 3 << "2710";
    QTest::newRow("speed 2200") << int(sgMotorSpeed) << "u16_Speed_Motor_X"
                                << "2200" << 0 << "3003";
    // 500 steps/sec writes 0x0AE9 = 2793.
    QTest::newRow("speed 500") << int(sgMotorSpeed) << "u16_Speed_Motor_SyringeValve"
                               << "500" << 0 << "0AE9";
    // 1.5 s is 15 tenths, 0x000F.
    QTest::newRow("impulse 1.5 s") << int(sgSystemSettings) << "u16_ImpulseLength"
                                   << "1.5" << 0 << "000F";
    // List index 0 writes code 0001, one above the index. This matches type 2 reading back as
    // index 1 above.
    QTest::newRow("syringe type Big Drive") << int(sgSystemSettings) << "u16_SyringeType"
                                            << "1.5" << 0 << "0001";
    QTest::newRow("step mode 1/16") << int(sgMotorStepMode) << "u16_StepMode_Motor_AirNeedle"
                                    << "" << 3 << "0003";
    // 255.0 mm writes 0x5B24 = 23332.
    QTest::newRow("limit X 255.0 mm") << int(sgMotorLimits) << "u16_MaxMotor_X"
                                      << "255.0" << 0 << "5B24";
    // 4.5 is 45 tenths, 0x002D.
    QTest::newRow("sample temperature 4.5") << int(sgSystemSettings) << "u16_SampleTemp"
                                            << "4.5" << 0 << "002D";
    QTest::newRow("interface Extern") << int(sgActiveInterface) << "DeviceActiveInterface"
                                      << "" << 2 << "0002";
}

void TestAutosamplerCore::settingWrites()
{
    QFETCH(int, group);
    QFETCH(QString, field);
    QFETCH(QString, text);
    QFETCH(int, index);
    QFETCH(QString, data);
    const TCommandPlan plan =
        PlanSettingsWrite(SettingGroup(TSettingGroupId(group)), [&](const TSettingRow&) {
            return TSettingInput{text, index, true};
        });
    // An incomplete plan has a refusal, and its text becomes the failure message.
    QVERIFY2(plan.Complete(), qPrintable(plan.Refusal));
    bool found = false;
    for (const TPlannedTransaction& item : plan.Items) {
        if (item.Field == field) {
            QCOMPARE(item.Data, data);
            found = true;
        }
    }
    QVERIFY(found);
}

void TestAutosamplerCore::rackDefaultsAndWriteOrder()
{
    const TSettingGroup& rack = SettingGroup(sgRack1);
    const QStringList defaults = {"41.0", "20.0", "235.0", "200.0", "90.0", "33.0", "12", "5"};
    const TCommandPlan plan = PlanSettingsWrite(rack, [&](const TSettingRow& row) {
        // The row's place in Rows comes from pointer subtraction, so the i-th default feeds the
        // i-th row.
        return TSettingInput{defaults[int(&row - rack.Rows.data())], -1, false};
    });
    // Rack rows are written in screen order. 41.0 mm gives 0x00028510, as it reads back above, and
    // 12 and 5 vials give 000C and 0005.
    QCOMPARE(Written(plan),
             (QStringList{"u32_Rack1_Depth_NI=00028510", "u32_Rack1_Depth_NA=00013AAA",
                          "u16_Rack1_Start_X=53FE", "u16_Rack1_Start_Y=477C", "u16_Rack1_End_X=202B",
                          "u16_Rack1_End_Y=0BCC", "u16_Rack1_NumX=000C", "u16_Rack1_NumY=0005"}));

    // The vial sensor goes before the number of racks; everything else in read order.
    const TSettingGroup& system = SettingGroup(sgSystemSettings);
    QStringList written;
    for (const TPlannedTransaction& item : PlanSettingsWrite(system, [](const TSettingRow&) {
                                               return TSettingInput{"1", 0, true};
                                           }).Items)
        written << item.Field;
    // In the write order u16_VialSensor comes before u16_AvailRackNum. ReadFields below has them
    // the other way round.
    QCOMPARE(written,
             (QStringList{"u32_VialSensorDepth", "u16_AirSegment", "u16_Liquid_WaitTime",
                          "u16_TransferSegment", "u16_ExtraVolume", "u16_ImpulseLength", "u16_SampleLoop",
                          "u16_SyringeType", "u16_VialSensor", "u16_AvailRackNum", "u16_SampleTemp"}));
    QCOMPARE(system.ReadFields(),
             (QStringList{"u32_VialSensorDepth", "u16_AirSegment", "u16_Liquid_WaitTime",
                          "u16_TransferSegment", "u16_ExtraVolume", "u16_ImpulseLength", "u16_SampleLoop",
                          "u16_SyringeType", "u16_AvailRackNum", "u16_VialSensor", "u16_SampleTemp"}));
    // The motor pages show the injection valve first; the registers go syringe valve first.
    QCOMPARE(SettingGroup(sgMotorSpeed).ReadFields().mid(5),
             (QStringList{"u16_Speed_Motor_SyringeValve", "u16_Speed_Motor_InjectionValve"}));
    // Screen row 5 holds the injection valve's control, ESpeedVI, while read field 5 is the
    // syringe valve. So screen order and register order differ for the valves.
    QCOMPARE(QString::fromLatin1(SettingGroup(sgMotorSpeed).Rows[5].Control.data()),
             QStringLiteral("ESpeedVI"));
}

void TestAutosamplerCore::refusals_data()
{
    QTest::addColumn<int>("group");
    // index is given to every list row of the group.
    QTest::addColumn<QStringList>("texts"); // per row in screen order; "" for list rows
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("sent");
    QTest::addColumn<QString>("refusal");
    const QStringList limits = {"255.0", "-5.0", "90.0", "33.0", "50.0"};
    // Row two, -5.0, is refused after row one, 255.0, was planned, so Writes() is 1.
    QTest::newRow("negative limit")
        << int(sgMotorLimits) << limits << 0 << 1
        << "\"Limit (Y-Axis)\": -5.0 mm is out of range (0.0 to 716.2 mm). The value "
           "before it was sent; this value and the ones after it were not.";
    // 800 mm is past the 716.2 mm top of a 16-bit limit, so the first row refuses and nothing is
    // planned.
    QTest::newRow("limit beyond 16 bits")
        << int(sgMotorLimits) << QStringList{"800", "1", "1", "1", "1"} << 0 << 0
        << "\"Limit (X-Axis)\": 800 mm is out of range (0.0 to 716.2 mm). Nothing "
           "was sent.";
    // Depth is a 32-bit register, but its range stops at 533178.6 mm.
    QTest::newRow("needle depth beyond 31 bits")
        << int(sgRack2) << QStringList{"600000", "1", "1", "1", "1", "1", "1", "1"} << 0 << 0
        << "\"Depth (I-Needle)\": 600000 mm is out of range (0.0 to "
           "533178.6 mm). Nothing was sent.";
    // Acceleration rows take integers only. 1.5 in the third row refuses after two rows were
    // planned.
    QTest::newRow("typing error") << int(sgMotorAcceleration)
                                  << QStringList{"3", "3", "1.5", "8", "8", "4", "2"} << 0 << 2
                                  << "'1.5' is not a valid integer value.";
    // 11731 is one past the 11730 steps/sec top.
    QTest::newRow("speed beyond 16 bits")
        << int(sgMotorSpeed) << QStringList{"11731", "1", "1", "1", "1", "1", "1"} << 0 << 0
        << "\"Speed (X-Axis)\": 11731 steps/sec. is out of range (0 to 11730 "
           "steps/sec.). Nothing was sent.";
    // Seven empty texts with index -1: the first row, a list row, refuses at once.
    QTest::newRow("no step mode selected")
        << int(sgMotorStepMode) << QStringList(7) << -1 << 0
        << "No item is selected in \"Step-Mode (X-Axis)\". Choose one from the "
           "list and write again. Nothing was sent.";
    // Syringe Type is the eighth row. The seven rows before it are planned, so Writes() is 7.
    QTest::newRow("no syringe type selected")
        << int(sgSystemSettings)
        << QStringList{"20.0", "3.0", "1", "5.0", "10.0", "1", "20", "", "2", "", "4.0"} << -1 << 7
        << "No item is selected in \"Syringe Type\". Choose one from the list and write again. The 7 values "
           "before "
           "it were sent; this value and the ones after it were not.";
}

void TestAutosamplerCore::refusals()
{
    QFETCH(int, group);
    QFETCH(QStringList, texts);
    QFETCH(int, index);
    QFETCH(int, sent);
    QFETCH(QString, refusal);
    const TSettingGroup& settings = SettingGroup(TSettingGroupId(group));
    const TCommandPlan plan = PlanSettingsWrite(settings, [&](const TSettingRow& row) {
        // QStringList::value returns an empty string past the list's end, so groups with more rows
        // than texts get "".
        return TSettingInput{texts.value(int(&row - settings.Rows.data())), index, false};
    });
    QCOMPARE(plan.Refusal, refusal);
    QCOMPARE(plan.Writes(), sent);
    // What was planned fits its register.
    TMBK7180 map;
    // Each item planned before a refusal must still build a register transaction against the
    // device map.
    for (const TPlannedTransaction& item : plan.Items)
        QVERIFY(MakeRegisterTransaction(map, item.Access, item.Field, item.Data));
}

void TestAutosamplerCore::typedNumbersOfAnySize_data()
{
    QTest::addColumn<QString>("field"); // a command input, or "program:" and a program page field
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("refusal"); // empty: accepted
    QTest::addColumn<QString>("data");    // the first register text written when accepted
    const QString needle =
        QStringLiteral("\"Position (Needle)\": %1 mm is out of range (0.0 to 533178.6 mm). "
                       "Nothing was sent.");
    const QString speed = QStringLiteral("\"Syringe Speed (Sample)\": %1 % is out of range (0.0 to 391.0 %). "
                                         "The 7 values before it were sent; this value and the ones after it "
                                         "were not.");
    const QString xy = QStringLiteral("\"Position (X-Axis)\": %1 mm is out of range (0.0 to 716.2 mm). The "
                                      "value before it was sent; this value and the ones after it were not.");
    // Numbers far too large are refused by range, and the typed text is echoed in the message.
    QTest::newRow("needle 1e30") << "EPosNeedle"
                                 << "1e30" << needle.arg("1e30") << "";
    QTest::newRow("needle -1e30") << "EPosNeedle"
                                  << "-1e30" << needle.arg("-1e30") << "";
    QTest::newRow("needle 1e308") << "EPosNeedle"
                                  << "1e308" << needle.arg("1e308") << "";
    // nan and inf fail to parse, so the refusal is a parse message, not a range message.
    QTest::newRow("needle nan") << "EPosNeedle"
                                << "nan"
                                << "'nan' is not a valid floating point value."
                                << "";
    QTest::newRow("needle inf") << "EPosNeedle"
                                << "inf"
                                << "'inf' is not a valid floating point value."
                                << "";
    QTest::newRow("needle 60.0") << "EPosNeedle"
                                 << "60.0"
                                 << ""
                                 << "0003";
    // 533178.6 mm is accepted, and its first register, the high word, is 7FFF.
    QTest::newRow("needle top") << "EPosNeedle"
                                << "533178.6"
                                << ""
                                << "7FFF";
    QTest::newRow("x 1e30") << "EPosX"
                            << "1e30" << xy.arg("1e30") << "";
    // 716.2 mm is accepted. Its first word is 0000 because an X position fits in the second word.
    QTest::newRow("x 716.2") << "EPosX"
                             << "716.2"
                             << ""
                             << "0000";
    // SpeedSample is the eighth value of a program write, so its refusal reports seven values as
    // sent.
    QTest::newRow("speed 1e30") << "program:SpeedSample"
                                << "1e30" << speed.arg("1e30") << "";
    QTest::newRow("speed -1e30") << "program:SpeedSample"
                                 << "-1e30" << speed.arg("-1e30") << "";
    // 391.0 % writes 0xFFFB = 65531, and 391.1 % is refused.
    QTest::newRow("speed 391.0") << "program:SpeedSample"
                                 << "391.0"
                                 << ""
                                 << "FFFB";
    QTest::newRow("speed 391.1") << "program:SpeedSample"
                                 << "391.1" << speed.arg("391.1") << "";
}

void TestAutosamplerCore::typedNumbersOfAnySize()
{
    QFETCH(QString, field);
    QFETCH(QString, text);
    QFETCH(QString, refusal);
    QFETCH(QString, data);
    const QLocale c = QLocale::c();
    TCommandPlan plan;
    if (field.startsWith("program:")) {
        TProgramInput input;
        // All other program inputs are valid, so only SpeedSample can refuse.
        input.DepthNI = input.DepthNA = input.WaitTime = input.InjectionVolume = input.AnalysisTime =
            QStringLiteral("1.0");
        input.Wash = {"0", "0", "0", "0"};
        input.SpeedSample = text;
        input.SpeedWash = QStringLiteral("50.0");
        plan = PlanProgramWrite(input, c);
        // Items.at(7) is the eighth planned write, the sample speed.
        if (refusal.isEmpty())
            QCOMPARE(plan.Items.at(7).Data, data);
    } else {
        // EPosX is fed to the X move and any other field to acMoveNA.
        const TCommandRecipe* recipe = FindCommand(field == "EPosX" ? "acMoveX" : "acMoveNA");
        QVERIFY(recipe);
        plan = PlanCommand(
            *recipe, [&](const QString& control) { return control == field ? text : QString(); }, c);
        if (refusal.isEmpty())
            QCOMPARE(plan.Items.at(field == "EPosX" ? 0 : 0).Data, data);
    }
    QCOMPARE(plan.Refusal, refusal);
    // Whatever was planned fits its register.
    TMBK7180 map;
    for (const TPlannedTransaction& item : plan.Items)
        QVERIFY(MakeRegisterTransaction(map, item.Access, item.Field, item.Data));
}

void TestAutosamplerCore::conversionsOfAnyDouble()
{
    // No double makes a conversion undefined: far outside the registers they saturate, NaN gives 0.
    constexpr double huge = std::numeric_limits<double>::max();
    constexpr double infinity = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // 3.5e38 is just past the largest float, about 3.4e38, so it checks conversions that pass
    // through single precision.
    for (const double value : {huge, -huge, infinity, -infinity, 1e30, -1e30, 3.5e38, nan}) {
        const qint64 steps = AutosamplerUnits::NeedleMoveSteps(value);
        const qint64 speed = AutosamplerUnits::SpeedRegister(value);
        const qint64 syringe = SyringeSpeedRegister(value);
        const qint64 xy = AutosamplerUnits::XYSteps(value);
        // NaN must give 0 needle steps and 0 syringe speed; the other two results are not checked
        // for NaN.
        if (std::isnan(value)) {
            QCOMPARE(steps, 0);
            QCOMPARE(syringe, 0);
        } else {
            // Each result must have the input's sign. Positive inputs give positive registers, and
            // negative inputs give results of zero or below.
            QCOMPARE(steps > 0, value > 0);
            QCOMPARE(speed > 0, value > 0);
            QCOMPARE(syringe > 0, value > 0);
            QCOMPARE(xy > 0, value > 0);
        }
    }
    // Within single precision the moves keep their rounding: 60.0 mm is 241662 steps.
    QCOMPARE(AutosamplerUnits::NeedleMoveSteps(60.0), 241662);
    // 12291 is 0x3003, the speed register read back as 2200 above.
    QCOMPARE(AutosamplerUnits::SpeedRegister(2200), 12291);
    QCOMPARE(SyringeSpeedRegister(100.0), 16760);
}

void TestAutosamplerCore::commandConversions_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QStringList>("inputs"); // control=text
    QTest::addColumn<QStringList>("planned");
    QTest::addColumn<QString>("refusal");
    // 100.0 mm is 0x23BE = 9150 steps in the second word, with 0000 in the first. The move command
    // follows with 0003.
    QTest::newRow("move X 100.0 mm") << "acMoveX" << QStringList{"EPosX=100.0"}
                                     << QStringList{"u16_MovePos1=0000", "u16_MovePos2=23BE",
                                                    "K7180CmdsOwner_MoveAxis=0003"}
                                     << "";
    // 241662 = 0x0003AFFE is written high word first: MovePos1 0003, MovePos2 AFFE. The status
    // position block has the opposite order.
    QTest::newRow("needle 60.0 mm in single precision")
        << "acMoveNI" << QStringList{"EPosNeedle=60.0"}
        << QStringList{"u16_MovePos1=0003", "u16_MovePos2=AFFE", "K7180CmdsOwner_MoveAxis=0002"} << "";
    // 2.5 cycles is written as 2. cbIPort=0 picks the wash-port command field.
    QTest::newRow("wash 2.5 cycles rounds to 2 at the wash port")
        << "acDoWash" << QStringList{"EWashCycles=2.5", "cbIPort=0"}
        << QStringList{"K7180CmdsUser_DoWash_WP=0002"} << "";
    // 2000.0 is 20000 tenths, 0x4E20. The stop command is planned before the start.
    QTest::newRow("start cooling at the initial 2000.0")
        << "acStartCooling" << QStringList{"ESetTemp=2000.0"}
        << QStringList{"K7180CmdsOwner_StopCooling=0001", "K7180CmdsOwner_StartCooling=4E20"} << "";
    // MovePos1, the high word 0000, is planned before MovePos2 is refused.
    QTest::newRow("move Y beyond 16 bits: the first position went")
        << "acMoveY" << QStringList{"EPosY=800"} << QStringList{"u16_MovePos1=0000"}
        << "\"Position (Y-Axis)\": 800 mm is out of range (0.0 to 716.2 mm). The value before it was sent; "
           "this "
           "value and the ones after it were not.";
    // A negative needle position is refused before anything is planned.
    QTest::newRow("negative needle position: nothing")
        << "acMoveNA" << QStringList{"EPosNeedle=-1"} << QStringList{}
        << "\"Position (Needle)\": -1 mm is out of range (0.0 to 533178.6 mm). Nothing was sent.";
    // X = 10.0 mm is planned as 0x0393 = 915 steps, a tenth of the 9150 for 100 mm. Then Y fails
    // to parse.
    QTest::newRow("Y not a number after X")
        << "acMoveXY" << QStringList{"EPosX=10.0", "EPosY=abc"} << QStringList{"u16_MovePos1=0393"}
        << "'abc' is not a valid floating point value.";
    QTest::newRow("vial number must be an integer") << "Button2" << QStringList{"EInjectVialNum=1.5"}
                                                    << QStringList{} << "'1.5' is not a valid integer value.";
    // The stop command is planned before the temperature is refused. The 6553.5 top is 65535
    // tenths.
    QTest::newRow("below freezing cannot be sent")
        << "acSetTemp" << QStringList{"ESetTemp=-4.0"} << QStringList{"K7180CmdsOwner_StopCooling=0001"}
        << "\"Temperature\": -4.0 °C is out of range (0.0 to 6553.5 °C). "
           "The value before it was sent; this value and the ones after "
           "it were not.";
}

void TestAutosamplerCore::commandConversions()
{
    QFETCH(QString, command);
    QFETCH(QStringList, inputs);
    QFETCH(QStringList, planned);
    QFETCH(QString, refusal);
    // FindCommand takes a std::string.
    const TCommandRecipe* recipe = FindCommand(command.toStdString());
    QVERIFY(recipe);
    const TCommandPlan plan = PlanCommand(*recipe, [&](const QString& control) {
        // Inputs are "control=text", and the first entry whose name matches wins. An unknown
        // control gets an empty string.
        for (const QString& input : inputs) {
            if (input.startsWith(control + '='))
                return input.mid(control.size() + 1);
        }
        return QString();
    });
    QCOMPARE(Written(plan), planned);
    QCOMPARE(plan.Refusal, refusal);
}

void TestAutosamplerCore::everyCommandBuildsFrames()
{
    // Every register a command names is in the map and takes what the command writes.
    TMBK7180 map;
    // With every input "1", each recipe must complete and plan at least one item, and each item
    // must build against the map.
    for (const TCommandRecipe& recipe : CommandRecipes()) {
        const TCommandPlan plan = PlanCommand(recipe, [](const QString&) { return QStringLiteral("1"); });
        QVERIFY2(plan.Complete(), qPrintable(recipe.NameText() + ": " + plan.Refusal));
        QVERIFY(!plan.Items.isEmpty());
        for (const TPlannedTransaction& item : plan.Items) {
            const TRegisterTransaction transaction =
                MakeRegisterTransaction(map, item.Access, item.Field, item.Data);
            QVERIFY2(transaction, qPrintable(recipe.NameText() + ": " + transaction.Refusal));
        }
    }
    // Every error-code field and read-all field must be readable through the map.
    for (const QString& field : ErrorCodeFields() + ReadAllFields())
        QVERIFY2(MakeRegisterTransaction(map, mbaRead, field), qPrintable(field));
}

void TestAutosamplerCore::readAllOrder()
{
    const QStringList expected = {"ManufacturerDeviceID",
                                  "ManufacturerID",
                                  "OEMDeviceID",
                                  "OEMID",
                                  "Serial",
                                  "DeviceClass",
                                  "Version",
                                  "Options",
                                  "u32_Syringe_Steps",
                                  "u16_Syringe_Volume",
                                  "u32_VialSensorDepth",
                                  "u16_AirSegment",
                                  "u16_Liquid_WaitTime",
                                  "u16_TransferSegment",
                                  "u16_ExtraVolume",
                                  "u16_ImpulseLength",
                                  "u16_SampleLoop",
                                  "u16_SyringeType",
                                  "u16_AvailRackNum",
                                  "u16_VialSensor",
                                  "u16_SampleTemp",
                                  "u16_MaxMotor_X",
                                  "u16_MaxMotor_Y",
                                  "u32_MaxMotor_Syringe",
                                  "u32_MaxMotor_AirNeedle",
                                  "u32_MaxMotor_InjectionNeedle",
                                  "u16_Acc_Motor_X",
                                  "u16_Acc_Motor_Y",
                                  "u16_Acc_Motor_Syringe",
                                  "u16_Acc_Motor_AirNeedle",
                                  "u16_Acc_Motor_InjectionNeedle",
                                  "u16_Acc_Motor_SyringeValve",
                                  "u16_Acc_Motor_InjectionValve",
                                  "u16_Speed_Motor_X",
                                  "u16_Speed_Motor_Y",
                                  "u16_Speed_Motor_Syringe",
                                  "u16_Speed_Motor_AirNeedle",
                                  "u16_Speed_Motor_InjectionNeedle",
                                  "u16_Speed_Motor_SyringeValve",
                                  "u16_Speed_Motor_InjectionValve",
                                  "u16_StepMode_Motor_X",
                                  "u16_StepMode_Motor_Y",
                                  "u16_StepMode_Motor_Syringe",
                                  "u16_StepMode_Motor_AirNeedle",
                                  "u16_StepMode_Motor_InjectionNeedle",
                                  "u16_StepMode_Motor_SyringeValve",
                                  "u16_StepMode_Motor_InjectionValve",
                                  "u32_IPort_Depth_NI",
                                  "u32_IPort_Depth_NA",
                                  "u16_IPort_PosX",
                                  "u16_IPort_PosY",
                                  "u32_WPort_Depth_NI",
                                  "u32_WPort_Depth_NA",
                                  "u16_WPort_PosX",
                                  "u16_WPort_PosY",
                                  "u32_VPos_Depth_NI",
                                  "u32_VPos_Depth_NA",
                                  "u16_VPos_PosX",
                                  "u16_VPos_PosY",
                                  "u32_Rack1_Depth_NI",
                                  "u32_Rack1_Depth_NA",
                                  "u16_Rack1_Start_X",
                                  "u16_Rack1_Start_Y",
                                  "u16_Rack1_End_X",
                                  "u16_Rack1_End_Y",
                                  "u16_Rack1_NumX",
                                  "u16_Rack1_NumY",
                                  "u32_Rack2_Depth_NI",
                                  "u32_Rack2_Depth_NA",
                                  "u16_Rack2_Start_X",
                                  "u16_Rack2_Start_Y",
                                  "u16_Rack2_End_X",
                                  "u16_Rack2_End_Y",
                                  "u16_Rack2_NumX",
                                  "u16_Rack2_NumY"};
    QCOMPARE(expected.size(), 75);
    QCOMPARE(ReadAllFields(), expected);
}

void TestAutosamplerCore::readAllProgress()
{
    TReadAllProgress progress;
    // Start(n) sets both the maximum and the outstanding count to n.
    progress.Start(75);
    QCOMPARE(progress.Maximum(), 75);
    QCOMPARE(progress.Outstanding(), 75);
    QList<int> stepsAt;
    // None of the first 74 successful reports ends the load, and each lowers Outstanding by one.
    for (int left = 74; left >= 1; --left) {
        const int before = progress.Position();
        QVERIFY(!progress.Reported(true));
        QCOMPARE(progress.Outstanding(), left);
        if (progress.Position() != before)
            stepsAt << left;
    }
    // The position first moves on the eighth report, when 67 are left, and then on each of the
    // remaining 67 reports. The first seven leave it unchanged.
    QCOMPARE(stepsAt.first(), 67);
    QCOMPARE(stepsAt.size(), 67);
    QVERIFY(progress.Running());
    // The last of its own reads ends the load, whatever else the queue holds.
    QVERIFY(progress.Reported(true));
    QVERIFY(!progress.Running());
    QVERIFY(progress.Complete());
    QVERIFY(!progress.Reported(true)); // a report after the end counts nothing

    // A read that brought no value: the load ends all the same, but not complete.
    progress.Start(3);
    // Reports go true, false, true. The third ends the load with one failure counted, so it is not
    // complete.
    QVERIFY(!progress.Reported(true));
    QVERIFY(!progress.Reported(false));
    QVERIFY(progress.Reported(true));
    QCOMPARE(progress.Failed(), 1);
    QVERIFY(!progress.Complete());

    // Stopped before the end: incomplete, with its reads still outstanding.
    progress.Start(5);
    // Stop after one report leaves 4 of 5 outstanding.
    progress.Reported(true);
    progress.Stop();
    QCOMPARE(progress.Outstanding(), 4);
    QVERIFY(!progress.Complete());
    // Start(0) leaves progress stopped.
    progress.Start(0);
    QVERIFY(!progress.Running());
}

void TestAutosamplerCore::motorReadyWait()
{
    QList<TComQueueItemPtr> reads;
    // Each check takes a queue item from this factory, and the test keeps them all so it can
    // answer the latest.
    TMotorReadyWait wait([&reads] {
        reads << std::make_shared<TComQueueItem>(QStringLiteral("u16_Status_Motor"), QString());
        return reads.last();
    });
    QCOMPARE(wait.ReadyTimer->interval(), 1000);
    int ready = 0;
    wait.Start([&ready] { ++ready; });
    QVERIFY(wait.IsWaiting());
    // Start asks nothing at once; the first read comes from the first timer tick.
    QVERIFY(reads.isEmpty()); // the first check comes one interval later

    struct TAnswer
    {
        const char* Data;
        bool Ends;
    };
    // Of these five answers only the last, 007F, ends the wait. 0000, an empty answer, 00FF and
    // 0077 keep it going.
    const TAnswer answers[] = {
        {"0000", false}, {"", false}, {"00FF", false}, {"0077", false}, {"007F", true}};
    for (const TAnswer& answer : answers) {
        // Calls the timer slot directly instead of waiting 1000 ms.
        wait.ReadyTimerTimer();
        QVERIFY(!reads.isEmpty());
        // Marks the read answered before its data is decoded.
        reads.last()->Outcome = TComOutcome::Answered;
        wait.Decode(*reads.last(), QLatin1String(answer.Data));
        QVERIFY(wait.FAxisReadyAnswer);
        QCOMPARE(wait.FAxisReady, answer.Ends);
        QCOMPARE(wait.IsWaiting(), !answer.Ends);
        QCOMPARE(ready, answer.Ends ? 1 : 0);
    }
    // Five ticks gave five reads, one per tick, because each read was answered before the next
    // tick.
    QCOMPARE(reads.size(), 5);

    // Cancelled: the callback never runs, even when the motors turn idle afterwards.
    wait.Start([&ready] { ++ready; });
    // Start clears FAxisReady.
    QVERIFY(!wait.FAxisReady);
    // Cancel sets both flags and stops waiting. A later 007F then does not run the callback, so
    // ready stays 1.
    wait.Cancel();
    QVERIFY(wait.FAxisReady && wait.FAxisReadyAnswer && !wait.IsWaiting());
    wait.Decode(*reads.last(), QStringLiteral("007F"));
    QCOMPARE(ready, 1);
}

void TestAutosamplerCore::motorReadyWaitTakesOnlyItsOwnAnswers()
{
    QList<TComQueueItemPtr> reads;
    TMotorReadyWait wait([&reads] {
        reads << std::make_shared<TComQueueItem>(QStringLiteral("u16_Status_Motor"), QString());
        return reads.last();
    });
    auto answer = [&wait](const TComQueueItemPtr& read, const char* data) {
        read->Outcome = TComOutcome::Answered;
        wait.Decode(*read, QLatin1String(data));
    };
    int first = 0;
    int second = 0;
    wait.Start([&first] { ++first; });
    wait.ReadyTimerTimer();
    QCOMPARE(reads.size(), 1);
    // Keeps the first run's read, so it can be answered after the next Start.
    const TComQueueItemPtr stale = reads.last();
    // Stopped while its read is on the line; the next run's first wait starts before the answer.
    wait.Cancel();
    wait.Start([&second] { ++second; });
    // The old read's answer comes after the new Start and is ignored, so the new wait goes on.
    answer(stale, "007F"); // idle from before the new moves
    QVERIFY(wait.IsWaiting());
    QVERIFY(!wait.FAxisReady);
    // A read of nobody's (the status column's own, another window's) does not count either.
    TComQueueItem other(QStringLiteral("u16_Status_Motor"), QString());
    // A read the wait did not create is ignored, even with the same field and an idle answer.
    wait.Decode(other, QStringLiteral("007F"));
    QVERIFY(wait.IsWaiting());

    wait.ReadyTimerTimer();
    QCOMPARE(reads.size(), 2);
    // 0077 from its own read keeps it waiting, though the answer flag is set.
    answer(reads.last(), "0077"); // its own read: a motor still moving
    QVERIFY(wait.IsWaiting() && wait.FAxisReadyAnswer);
    wait.ReadyTimerTimer();
    answer(reads.last(), "007F");
    QVERIFY(!wait.IsWaiting());
    // The cancelled first callback never ran, and the second ran once.
    QCOMPARE(first, 0);
    QCOMPARE(second, 1);
}

void TestAutosamplerCore::motorReadyWaitAsksOnceAtATime()
{
    int queued = 0;
    TComQueueItemPtr pending;
    TMotorReadyWait wait([&] {
        ++queued;
        pending = std::make_shared<TComQueueItem>(QStringLiteral("u16_Status_Motor"), QString());
        return pending;
    });
    // Start needs no callback.
    wait.Start();
    wait.ReadyTimerTimer();
    wait.ReadyTimerTimer();
    wait.ReadyTimerTimer();
    // While the first read is pending, further ticks queue nothing.
    QCOMPARE(queued, 1);
    // Once that read has timed out, the next tick queues a new one.
    pending->Outcome = TComOutcome::TimedOut;
    wait.ReadyTimerTimer();
    QCOMPARE(queued, 2);
}

void TestAutosamplerCore::dispatcherRunsEveryMatch()
{
    TReceiveDispatcher dispatcher;
    QStringList ran;
    // Both handlers are registered for u16_Vial_Start and run in the order added. Dispatch returns
    // how many ran.
    dispatcher.Add({"u16_Vial_Start", "u16_Vial_End"},
                   [&](const TComQueueItem& item, const TModBusTokens&) { ran << "program " + item.Field; });
    dispatcher.Add({"u16_Vial_Start"},
                   [&](const TComQueueItem& item, const TModBusTokens&) { ran << "sequence " + item.Field; });
    TComQueueItem item(QStringLiteral("u16_Vial_Start"), QString());
    QCOMPARE(dispatcher.Dispatch(item, {}), 2);
    QCOMPARE(ran, (QStringList{"program u16_Vial_Start", "sequence u16_Vial_Start"}));
    // Field names match exactly, so different case finds no handler.
    item.Field = QStringLiteral("u16_vial_start"); // names are exact
    QCOMPARE(dispatcher.Dispatch(item, {}), 0);
    // Fields lists each handler's fields in the order added, duplicates included.
    QCOMPARE(dispatcher.Fields(), (QStringList{"u16_Vial_Start", "u16_Vial_End", "u16_Vial_Start"}));
}

void TestAutosamplerCore::recordsStartEmpty()
{
    // These record fields are empty strings before anything is read.
    for (const QString* field :
         {&K7180_Data_Status.u32_Cycles_IValve, &K7180_Data_MotorSettings.u16_StepMode_Motor_VI,
          &K7180_Data_Rack3.u16_NumY, &K7180_Data_VarPos.u16_IPort_PosY,
          &K7180_Data_SystemSettings.u16_SendInject})
        QVERIFY(field->isEmpty());
    // Every settings row with a record stores into a field of one of the records.
    for (int group = 0; group < SettingGroupCount; ++group) {
        // Rows of kind RecordOnly must point at a record.
        for (const TSettingRow& row : SettingGroup(TSettingGroupId(group)).Rows) {
            if (row.Kind == TSettingKind::RecordOnly)
                QVERIFY(row.Record);
        }
    }
}

QTEST_GUILESS_MAIN(TestAutosamplerCore)
#include "tst_AutosamplerCore.moc"
