// What the position teach dialog sends for each button and how it shows an answer.
#include "autosampler/core/TeachPositions.h"

#include <QTest>

namespace {

// Same flattening as in the sequence tests: reads show the field name, writes show field=data, and
// an incomplete plan ends with "refused".
QStringList Frames(const TCommandPlan& plan)
{
    QStringList lines;
    for (const TPlannedTransaction& item : plan.Items)
        lines << (item.Access == mbaRead ? item.Field : item.Field + QLatin1Char('=') + item.Data);
    if (!plan.Complete())
        lines << QStringLiteral("refused");
    return lines;
}

// The argument order is X, Y, injection needle depth, then air needle depth, matching the field
// order of TTeachInput.
TTeachInput Input(const QString& x, const QString& y, const QString& ni, const QString& na)
{
    return {x, y, ni, na};
}

} // namespace

class TestTeachPositions : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { QLocale::setDefault(QLocale::c()); }
    void plans_data();
    void plans();
    void answers_data();
    void answers();
};

void TestTeachPositions::plans_data()
{
    QTest::addColumn<QStringList>("frames");
    QTest::addColumn<QStringList>("expected");
    // These typed values give X 0x23BE (100.0 × 91.5 = 9150), Y 0x0726 (20.0 × 91.5 = 1830),
    // injection depth 0x0003AFFE and air depth 0x00028510.
    const TTeachInput typed = Input("100.0", "20.0", "60.0", "41.0");
    QTest::newRow("position read, start 1")
        << Frames(PlanTeachPositionRead(ptStart1)) << QStringList{"u16_Rack1_Start_X", "u16_Rack1_Start_Y"};
    // End 1 has no depth registers of its own, so reading its depth reads the ones for rack 1.
    QTest::newRow("depth read, end 1 shares start 1's")
        << Frames(PlanTeachDepthRead(ptEnd1)) << QStringList{"u32_Rack1_Depth_NI", "u32_Rack1_Depth_NA"};
    // The needle service position uses the VPos depth registers.
    QTest::newRow("depth read, service station") << Frames(PlanTeachDepthRead(ptNeedleService))
                                                 << QStringList{"u32_VPos_Depth_NI", "u32_VPos_Depth_NA"};
    QTest::newRow("reagent end read") << Frames(PlanTeachPositionRead(ptReagentEnd))
                                      << QStringList{"u16_Reagents_End_X", "u16_Reagents_End_Y"};
    // A position type outside the known ones gives an empty plan that still counts as complete,
    // since no "refused" line appears.
    QTest::newRow("unknown type reads nothing") << Frames(PlanTeachPositionRead(9)) << QStringList{};
    QTest::newRow("unknown type writes nothing") << Frames(PlanTeachDepthWrite(-1, typed)) << QStringList{};
    // Only X and Y are written for a position. The typed depths are ignored here.
    QTest::newRow("position write, wash port") << Frames(PlanTeachPositionWrite(ptWP, typed))
                                               << QStringList{"u16_WPort_PosX=23BE", "u16_WPort_PosY=0726"};
    QTest::newRow("depth write, injection port")
        << Frames(PlanTeachDepthWrite(ptIP, typed))
        << QStringList{"u32_IPort_Depth_NI=0003AFFE", "u32_IPort_Depth_NA=00028510"};
    QTest::newRow("X/Y move") << Frames(PlanTeachXYMove(typed))
                              << QStringList{"u16_MovePos1=23BE", "u16_MovePos2=0726",
                                             "K7180CmdsOwner_MoveXYAxis=0000"};
    QTest::newRow("X/Y home") << Frames(PlanTeachXYHome()) << QStringList{"K7180CmdsOwner_InitXYAxis=0000"};
    // A needle move sends the 32-bit depth as two 16-bit words, high word first: 0x0003AFFE
    // becomes 0003 and AFFE. The injection needle takes the injection depth (60.0) and axis 0002.
    QTest::newRow("injection needle move")
        << Frames(PlanTeachNeedleMove(false, typed))
        << QStringList{"u16_MovePos1=0003", "u16_MovePos2=AFFE", "K7180CmdsOwner_MoveAxis=0002"};
    // The air needle takes the air depth instead, so 60.0 typed there gives the same two words,
    // and its axis is 0001.
    QTest::newRow("air needle move") << Frames(PlanTeachNeedleMove(true, Input("0", "0", "0", "60.0")))
                                     << QStringList{"u16_MovePos1=0003", "u16_MovePos2=AFFE",
                                                    "K7180CmdsOwner_MoveAxis=0001"};
    // Homing uses the same axis numbers as moving: 0001 for the air needle and 0002 for the
    // injection needle.
    QTest::newRow("needle homes") << Frames(PlanTeachNeedleHome(true)) + Frames(PlanTeachNeedleHome(false))
                                  << QStringList{"K7180CmdsOwner_InitAxis=0001",
                                                 "K7180CmdsOwner_InitAxis=0002"};
    // Refusals: the writes before a refused value still go, nothing after it.
    QTest::newRow("Y not a number") << Frames(
                                           PlanTeachPositionWrite(ptStart1, Input("100.0", "abc", "0", "0")))
                                    << QStringList{"u16_Rack1_Start_X=23BE", "refused"};
    // 716.3 × 91.5 is about 65541, just above 65535, so X is refused and nothing of the move is
    // planned.
    QTest::newRow("X beyond 16 bits")
        << Frames(PlanTeachXYMove(Input("716.3", "0", "0", "0"))) << QStringList{"refused"};
    // Depths must not be negative; the injection depth is the first value written, so nothing goes
    // out.
    QTest::newRow("negative depth") << Frames(PlanTeachDepthWrite(ptStart2, Input("0", "0", "-1.0", "0")))
                                    << QStringList{"refused"};
}

void TestTeachPositions::plans()
{
    QFETCH(QStringList, frames);
    QFETCH(QStringList, expected);
    QCOMPARE(frames, expected);
}

void TestTeachPositions::answers_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<qint64>("value");
    QTest::addColumn<int>("edit"); // -1: none
    QTest::addColumn<QString>("shown");
    // X and Y share one scale, so 0x23BE shows as 100.0, which is the value that writing 100.0
    // produced.
    QTest::newRow("X") << "u16_Rack1_Start_X" << qint64(0x23BE) << int(TTeachEdit::PosX) << "100.0";
    QTest::newRow("Y") << "u16_WPort_PosY" << qint64(0x0726) << int(TTeachEdit::PosY) << "20.0";
    // The depth 0x0003AFFE written for 60.0 shows as 60.0 again, whichever position's register it
    // came from.
    QTest::newRow("air needle") << "u32_WPort_Depth_NA" << qint64(0x0003AFFE) << int(TTeachEdit::DepthNA)
                                << "60.0";
    QTest::newRow("injection needle")
        << "u32_VPos_Depth_NI" << qint64(0x00028510) << int(TTeachEdit::DepthNI) << "41.0";
    // Names that are not teach fields, including the empty name, map to no edit box.
    QTest::newRow("status block") << "STATUS_REGS" << qint64(0) << -1 << "";
    QTest::newRow("empty name") << "" << qint64(0) << -1 << "";
}

void TestTeachPositions::answers()
{
    QFETCH(QString, field);
    QFETCH(qint64, value);
    QFETCH(int, edit);
    QFETCH(QString, shown);
    // The edit box is chosen from the field name alone. The value only matters once a box was
    // found.
    const std::optional<TTeachEdit> target = TeachEditOf(field);
    QCOMPARE(target ? int(*target) : -1, edit);
    // TeachShown is called only for names that map to an edit box.
    if (target)
        QCOMPARE(TeachShown(*target, value), shown);
}

QTEST_GUILESS_MAIN(TestTeachPositions)
#include "tst_TeachPositions.moc"
