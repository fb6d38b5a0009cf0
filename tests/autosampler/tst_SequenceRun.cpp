// Analysis program conversions, the sequence start and the sequence status texts.
#include "autosampler/core/SequenceRun.h"

#include <QTest>

namespace {

QStringList Frames(const TCommandPlan& plan)
{
    QStringList lines;
    for (const TPlannedTransaction& item : plan.Items)
        lines << (item.Access == mbaRead ? item.Field : item.Field + QLatin1Char('=') + item.Data);
    if (!plan.Complete())
        lines << QStringLiteral("refused");
    return lines;
}

} // namespace

class TestSequenceRun : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { QLocale::setDefault(QLocale::c()); }
    void washWord();
    void washCap_data();
    void washCap();
    void syringeSpeed();
    void plans_data();
    void plans();
    void states_data();
    void states();
    void vialErrors();
};

void TestSequenceRun::washWord()
{
    const TWashCounts counts{2, 1, 3, 0};
    QCOMPARE(WashWord(counts), 0x2130);
    const TWashCounts back = WashCounts(0x2130);
    QCOMPARE((std::array{back.AfterWP, back.BeforeWP, back.AfterIP, back.BeforeIP}),
             (std::array{2, 1, 3, 0}));
    QCOMPARE(WashWord({15, 15, 15, 15}), 0xFFFF);
}

void TestSequenceRun::washCap_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("left"); // "error": the conversion error
    QTest::newRow("20") << "20"
                        << "15";
    QTest::newRow("15") << "15"
                        << "15";
    QTest::newRow("3") << "3"
                       << "3";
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
    QCOMPARE(SyringeSpeedRegister(100.0), qint64(0x4178));
    QCOMPARE(SyringeSpeedShown(8380), QStringLiteral("50.0"));
}

void TestSequenceRun::plans_data()
{
    QTest::addColumn<QStringList>("frames");
    QTest::addColumn<QStringList>("expected");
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
    QTest::newRow("start 10 to 20, 3 injections, program 2")
        << Frames(PlanSequenceStart({"10", "20", "3", "2"}))
        << QStringList{"u32_ProgNumber=00000002", "u16_Vial_Start=000A",
                       "u16_Vial_End=0014",       "u16_Injections=0003",
                       "u16_Vial_Start",          "u16_Vial_End",
                       "u16_Injections",          "K7180CmdsUser_StartProgram=0000"};
    QTest::newRow("start with a typing error")
        << Frames(PlanSequenceStart({"10", "x", "3", "2"}))
        << QStringList{"u32_ProgNumber=00000002", "u16_Vial_Start=000A", "refused"};
    QTest::newRow("start vial beyond 16 bits") << Frames(PlanSequenceStart({"70000", "20", "3", "2"}))
                                               << QStringList{"u32_ProgNumber=00000002", "refused"};
}

void TestSequenceRun::plans()
{
    QFETCH(QStringList, frames);
    QFETCH(QStringList, expected);
    QCOMPARE(frames, expected);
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
    for (const int vial : {5, 5, 0, 7, 5})
        list.Add(vial);
    QCOMPARE(list.Text, QStringLiteral("5 7 5 "));
    // Clearing keeps the last vial: the same vial again adds nothing.
    list.Clear();
    list.Add(5);
    QCOMPARE(list.Text, QString());
    list.Add(9);
    QCOMPARE(list.Text, QStringLiteral("9 "));
}

QTEST_GUILESS_MAIN(TestSequenceRun)
#include "tst_SequenceRun.moc"
