// Analysis program conversions, the sequence start and the sequence status texts.
#include "autosampler/core/SequenceRun.h"

#include <QTest>

namespace {

// Flattens a plan into one line per transaction so a whole plan can be compared with one QCOMPARE:
// a read shows only its field name, a write shows field=data, and a plan that is not complete ends
// with the extra line "refused".
QStringList Frames(const TCommandPlan& plan)
{
    QStringList lines;
    for (const TPlannedTransaction& item : plan.Items)
        lines << (item.Access == mbaRead ? item.Field : item.Field + QLatin1Char('=') + item.Data);
    // A refused plan keeps the transactions planned before the refusal, so the expected lists show
    // how far a plan got before it stopped.
    if (!plan.Complete())
        lines << QStringLiteral("refused");
    return lines;
}

} // namespace

class TestSequenceRun : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // The expected texts use '.' as the decimal separator ("50.0", "0.5"), so the C locale is set
    // first to keep parsing and formatting independent of the machine's locale.
    void initTestCase() { QLocale::setDefault(QLocale::c()); }
    void washWord();
    void washCap_data();
    void washCap();
    void syringeSpeed();
    void plans_data();
    void plans();
    void programTexts_data();
    void programTexts();
    void refusalsSayWhy();
    void states_data();
    void states();
    void vialErrors();
};

void TestSequenceRun::washWord()
{
    // The aggregate order is AfterWP, BeforeWP, AfterIP, BeforeIP, the same order that the
    // read-back fields are compared in below.
    const TWashCounts counts{2, 1, 3, 0};
    // Each count takes one hex digit, with AfterWP in the highest: 2, 1, 3, 0 gives 0x2130.
    QCOMPARE(WashWord(counts), 0x2130);
    // WashCounts must undo WashWord, so splitting 0x2130 gives back 2, 1, 3 and 0 in the same
    // fields.
    const TWashCounts back = WashCounts(0x2130);
    QCOMPARE((std::array{back.AfterWP, back.BeforeWP, back.AfterIP, back.BeforeIP}),
             (std::array{2, 1, 3, 0}));
    // Fifteen is the largest count that fits one hex digit, so four counts of 15 fill all 16 bits.
    QCOMPARE(WashWord({15, 15, 15, 15}), 0xFFFF);
}

void TestSequenceRun::washCap_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("left"); // "error": the conversion error
    // Typed counts above 15 are lowered to 15 rather than refused, unlike PlanProgramWrite, which
    // refuses 16.
    QTest::newRow("20") << "20"
                        << "15";
    QTest::newRow("15") << "15"
                        << "15";
    QTest::newRow("3") << "3"
                       << "3";
    // Only whole numbers convert; "1.5" gives no value at all, which the test shows as "error".
    QTest::newRow("not an integer") << "1.5"
                                    << "error";
}

void TestSequenceRun::washCap()
{
    QFETCH(QString, typed);
    QFETCH(QString, left);
    const std::optional<QString> text = CappedWashText(typed);
    QCOMPARE(text.value_or(QStringLiteral("error")), left);
}

void TestSequenceRun::syringeSpeed()
{
    // The speed register grows in proportion to the percentage: 50.0 gives 8380 and 100.0 gives
    // 16760, which is 0x4178.
    QCOMPARE(SyringeSpeedRegister(100.0), qint64(0x4178));
    // 8380 is the register value for 50.0, so showing it must give back the text "50.0".
    QCOMPARE(SyringeSpeedShown(8380), QStringLiteral("50.0"));
}

void TestSequenceRun::plans_data()
{
    QTest::addColumn<QStringList>("frames");
    QTest::addColumn<QStringList>("expected");
    // Loading a program is one command write carrying the program number (3 as 0003), followed by
    // reads of the eight stored program fields.
    QTest::newRow("program 3 read") << Frames(PlanProgramRead(3))
                                    << QStringList{"K7180CmdsUser_LoadProgram=0003",
                                                   "u32_Depth_NI",
                                                   "u32_Depth_NA",
                                                   "u16_WaitTime",
                                                   "u16_InjectionVolume",
                                                   "u16_AnalysisTime",
                                                   "u16_WashProgram",
                                                   "u16_Syringe_Speed_Sample",
                                                   "u16_Syringe_Speed_Wash"};
    // The input order is start vial, end vial, injections, program. The program number is written
    // first, then the three sequence values are written and read back, and the start command goes
    // last.
    QTest::newRow("start 10 to 20, 3 injections, program 2")
        << Frames(PlanSequenceStart({"10", "20", "3", "2"}))
        << QStringList{"u32_ProgNumber=00000002", "u16_Vial_Start=000A",
                       "u16_Vial_End=0014",       "u16_Injections=0003",
                       "u16_Vial_Start",          "u16_Vial_End",
                       "u16_Injections",          "K7180CmdsUser_StartProgram=0000"};
    // The end vial "x" fails to convert, so the plan stops there: the program number and start
    // vial were already planned, and no read-back or start command follows.
    QTest::newRow("start with a typing error")
        << Frames(PlanSequenceStart({"10", "x", "3", "2"}))
        << QStringList{"u32_ProgNumber=00000002", "u16_Vial_Start=000A", "refused"};
    // The depths 41.0 and 20.0 here are expected as the same register values that
    // programTexts_data turns back into "41.0" and "20.0", so writing and reading must agree.
    const TProgramInput program{3,       "41.0", "20.0", "0.5", "10.0", "3.0", {"2", "1", "3", "0"},
                                "100.0", "50.0"};
    QTest::newRow("program 3 write") << Frames(PlanProgramWrite(program))
                                     << QStringList{
                                            "u32_ProgNumber=00000003",     "u32_Depth_NI=00028510",
                                            "u32_Depth_NA=00013AAA",       "u16_WaitTime=0005",
                                            "u16_InjectionVolume=0064",    "u16_AnalysisTime=001E",
                                            "u16_WashProgram=2130",        "u16_Syringe_Speed_Sample=4178",
                                            "u16_Syringe_Speed_Wash=20BC", "K7180CmdsUser_SaveProgram=0000"};
    TProgramInput washTooHigh = program;
    // A count of 16 is refused once the wash word is reached. The six values before it stay
    // planned, and the wash word, the speeds and the save command are not.
    washTooHigh.Wash.BeforeIP = QStringLiteral("16");
    QTest::newRow("wash count above 15 is not stored") << Frames(PlanProgramWrite(washTooHigh))
                                                       << QStringList{"u32_ProgNumber=00000003",
                                                                      "u32_Depth_NI=00028510",
                                                                      "u32_Depth_NA=00013AAA",
                                                                      "u16_WaitTime=0005",
                                                                      "u16_InjectionVolume=0064",
                                                                      "u16_AnalysisTime=001E",
                                                                      "refused"};
    TProgramInput speedTooHigh = program;
    speedTooHigh.SpeedWash = QStringLiteral("400");
    // 400 % times 167.6 is 67040, which exceeds 65535. mid(6) skips the six unchanged leading
    // lines, so only the wash word, the sample speed and the refusal are compared.
    QTest::newRow("speed beyond 16 bits is not stored")
        << Frames(PlanProgramWrite(speedTooHigh)).mid(6)
        << QStringList{"u16_WashProgram=2130", "u16_Syringe_Speed_Sample=4178", "refused"};
    TProgramInput notANumber = program;
    notANumber.DepthNA = QStringLiteral("deep");
    // A depth that is not a number stops the plan at that field, even after the injection needle
    // depth has been planned.
    QTest::newRow("depth not a number")
        << Frames(PlanProgramWrite(notANumber))
        << QStringList{"u32_ProgNumber=00000003", "u32_Depth_NI=00028510", "refused"};
    // Unlike the start, a sequence write planned this way puts the program number last and in
    // u32_SeqProgNumber, with no read-back and no start command.
    QTest::newRow("sequence write") << Frames(PlanSequenceWrite({"10", "20", "3", "2"}))
                                    << QStringList{"u16_Vial_Start=000A", "u16_Vial_End=0014",
                                                   "u16_Injections=0003", "u32_SeqProgNumber=00000002"};
    // 70000 exceeds 65535, so the start vial is refused straight after the program number.
    QTest::newRow("start vial beyond 16 bits") << Frames(PlanSequenceStart({"70000", "20", "3", "2"}))
                                               << QStringList{"u32_ProgNumber=00000002", "refused"};
}

void TestSequenceRun::plans()
{
    QFETCH(QStringList, frames);
    QFETCH(QStringList, expected);
    QCOMPARE(frames, expected);
}

void TestSequenceRun::programTexts_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<qint64>("value");
    QTest::addColumn<QString>("text");
    // Depths are 32-bit registers, so their data has eight hex digits, while u16 fields have four.
    QTest::newRow("depth 00028510") << "u32_Depth_NI" << qint64(0x28510) << "41.0";
    QTest::newRow("air needle depth") << "u32_Depth_NA" << qint64(0x13AAA) << "20.0";
    QTest::newRow("wait time tenths") << "u16_WaitTime" << qint64(5) << "0.5";
    QTest::newRow("analysis time") << "u16_AnalysisTime" << qint64(123) << "12.3";
    QTest::newRow("speed 8380") << "u16_Syringe_Speed_Wash" << qint64(8380) << "50.0";
    // A field without a decimal conversion, such as the packed wash word, gives an empty text.
    QTest::newRow("not a program number") << "u16_WashProgram" << qint64(0x2130) << "";
}

void TestSequenceRun::programTexts()
{
    QFETCH(QString, field);
    QFETCH(qint64, value);
    QFETCH(QString, text);
    QCOMPARE(ProgramFieldText(field, value), text);
}

void TestSequenceRun::refusalsSayWhy()
{
    // The wash count 20 sits in AfterIP, the third count. The six values already planned before it
    // are the program number, both depths, the wait time, the volume and the analysis time, which
    // gives the "6 values" in the message.
    TProgramInput input{1, "1", "1", "1", "1", "1", {"0", "0", "20", "0"}, "1", "1"};
    QCOMPARE(PlanProgramWrite(input).Refusal,
             QStringLiteral("\"Wash After Injection (IP)\": 20 x is out of range (0 to 15 x). The 6 values "
                            "before it were sent; this value and the ones after it were not."));
    input.Wash.AfterIP = QStringLiteral("1");
    // After the wash count is made valid, the first bad value is the sample speed, and its message
    // states the range in percent, up to 391.0.
    input.SpeedSample = QStringLiteral("-5");
    QVERIFY(PlanProgramWrite(input).Refusal.startsWith(
        QStringLiteral("\"Syringe Speed (Sample)\": -5 % is out of range (0.0 to 391.0 %).")));
}

void TestSequenceRun::states_data()
{
    QTest::addColumn<int>("state");
    QTest::addColumn<QString>("text");
    QTest::newRow("0") << 0 << "IDLE";
    QTest::newRow("1") << 1 << "BUSY";
    QTest::newRow("2") << 2 << "???";
    QTest::newRow("3") << 3 << "ERROR";
    QTest::newRow("4") << 4 << "???";
}

void TestSequenceRun::states()
{
    QFETCH(int, state);
    QFETCH(QString, text);
    QCOMPARE(ProgramStateText(state), text);
}

void TestSequenceRun::vialErrors()
{
    TVialErrorList list;
    // A vial equal to the one just added is skipped, and vial 0 is ignored. A repeat that is not
    // adjacent, like the last 5, is kept.
    for (const int vial : {5, 5, 0, 7, 5})
        list.Add(vial);
    // Each listed vial is followed by a space, including the last one.
    QCOMPARE(list.Text, QStringLiteral("5 7 5 "));
    // Clearing keeps the last vial: the same vial again adds nothing.
    list.Clear();
    list.Add(5);
    QCOMPARE(list.Text, QString());
    // A different vial is listed again once the text was cleared.
    list.Add(9);
    QCOMPARE(list.Text, QStringLiteral("9 "));
}

QTEST_GUILESS_MAIN(TestSequenceRun)
#include "tst_SequenceRun.moc"
