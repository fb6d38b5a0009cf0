// The motion script engine without a window: tokenizing, what each line queues, and the run with its
// delays, motor-ready waits, repeats, stops and refusals, driven tick by tick.
#include "autosampler/core/MotorReadyWait.h"
#include "autosampler/core/ScriptEngine.h"

#include <QTest>
#include <QTimer>

namespace {

QStringList Written(const TCommandPlan& plan)
{
    QStringList texts;
    for (const TPlannedTransaction& item : plan.Items)
        texts << item.Field + "=" + item.Data;
    return texts;
}

QString Plain(const QString& rich)
{
    QString text = rich;
    return text.remove(QStringLiteral("<b>")).remove(QStringLiteral("</b>"));
}

// An engine on a recorded queue and a motor-ready wait that the test answers itself.
struct TFixture
{
    QStringList Queued; // every write, in order
    QList<int> Lines;   // every line started
    QList<int> Cleared; // lines after which the log was cleared
    QList<int> Waits;   // lines whose motor-ready wait started
    QStringList Refusals;
    int Finished = 0;
    QList<TComQueueItemPtr> Reads; // the motor-state reads the wait queued
    TMotorReadyWait Wait{[this] {
        Reads << std::make_shared<TComQueueItem>(QStringLiteral("u16_Status_Motor"), QString());
        return Reads.last();
    }};
    TScriptEngine Engine{[this](const TCommandPlan& plan) { Queued << Written(plan); }, &Wait};

    TFixture()
    {
        Engine.Locale = QLocale::c();
        QObject::connect(&Engine, &TScriptEngine::LineStarted,
                         [this](int index, const TScriptCommand&, const TCommandPlan&) { Lines << index; });
        QObject::connect(&Engine, &TScriptEngine::LineEnded, [this](int index) { Cleared << index; });
        QObject::connect(&Engine, &TScriptEngine::ReadyWaitStarted, [this](int index) { Waits << index; });
        QObject::connect(&Engine, &TScriptEngine::Refused,
                         [this](int, const QString& message) { Refusals << message; });
        QObject::connect(&Engine, &TScriptEngine::Finished, [this] { ++Finished; });
    }
    // The wait asks, and the controller answers with its motor-state word.
    void Answer(const char* data)
    {
        Wait.ReadyTimerTimer();
        Reads.last()->Outcome = TComOutcome::Answered;
        Wait.Decode(*Reads.last(), QLatin1String(data));
    }
    // The controller reports all motors idle.
    void Idle() { Answer("007F"); }
    QString Status(int panel) const { return Plain(Engine.StatusText(panel)); }
};

} // namespace

class TestScriptEngine : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void tokenize_data();
    void tokenize();
    void splitLines_data();
    void splitLines();
    void lines_data();
    void lines();
    void statusBarAtStart();
    void delayCountsTicks();
    void repeatCountsCycles();
    void endsAfterLastLine();
    void repeatEndsAfterItsPasses();
    void emptyScriptEndsAtOnce();
    void refusalEndsTheRun_data();
    void refusalEndsTheRun();
    void stopEndsWaitsAtOnce_data();
    void stopEndsWaitsAtOnce();
    void neverIdleHoldsNothingAfterStop();
    void staleAnswerAfterStop();
    void destroyedDuringAWait();
};

void TestScriptEngine::tokenize_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QStringList>("words");
    QTest::newRow("plain") << "MOVE X 100" << QStringList{"MOVE", "X", "100", ""};
    QTest::newRow("leading and repeated blanks") << "  MOVE   NI 60" << QStringList{"MOVE", "NI", "60", ""};
    QTest::newRow("a tab is part of a word") << "MOVE\tX 1" << QStringList{"MOVE\tX", "1", "", ""};
    QTest::newRow("words after the fourth ignored") << "A B C D E" << QStringList{"A", "B", "C", "D"};
    QTest::newRow("empty") << "" << QStringList{"", "", "", ""};
    QTest::newRow("blanks only") << "    " << QStringList{"", "", "", ""};
}

void TestScriptEngine::tokenize()
{
    QFETCH(QString, line);
    QFETCH(QStringList, words);
    const TScriptCommand command = Tokenize(line);
    QCOMPARE((QStringList{command.Command, command.Param1, command.Param2, command.Param3}), words);
}

void TestScriptEngine::splitLines_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("lines");
    QTest::newRow("empty") << "" << QStringList{};
    QTest::newRow("one line") << "HOME X" << QStringList{"HOME X"};
    QTest::newRow("final line break") << "HOME X\nHOME Y\n" << QStringList{"HOME X", "HOME Y"};
    QTest::newRow("empty line kept") << "HOME X\n\nHOME Y" << QStringList{"HOME X", "", "HOME Y"};
    QTest::newRow("carriage returns") << "HOME X\r\nDELAY 1\r\n" << QStringList{"HOME X", "DELAY 1"};
    QTest::newRow("one line break") << "\n" << QStringList{""};
}

void TestScriptEngine::splitLines()
{
    QFETCH(QString, text);
    QFETCH(QStringList, lines);
    QCOMPARE(SplitScriptLines(text), lines);
}

void TestScriptEngine::lines_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QStringList>("writes");
    QTest::addColumn<QString>("refusal"); // empty: none
    const QString init = "K7180CmdsOwner_InitAxis=";
    const QString move = "K7180CmdsOwner_MoveAxis=";
    QTest::newRow("MOVE X 100") << "MOVE X 100"
                                << QStringList{"u16_MovePos1=0000", "u16_MovePos2=23BE", move + "0003"} << "";
    QTest::newRow("MOVE Y 0.1") << "MOVE Y 0.1"
                                << QStringList{"u16_MovePos1=0000", "u16_MovePos2=0009", move + "0000"} << "";
    QTest::newRow("MOVE NI 60 with blanks")
        << "  MOVE   NI 60" << QStringList{"u16_MovePos1=0003", "u16_MovePos2=AFFE", move + "0002"} << "";
    QTest::newRow("MOVE NA 1") << "MOVE NA 1"
                               << QStringList{"u16_MovePos1=0000", "u16_MovePos2=0FBC", move + "0001"} << "";
    QTest::newRow("MOVE S 1") << "MOVE S 1"
                              << QStringList{"u16_MovePos1=0000", "u16_MovePos2=0FBC", move + "0005"} << "";
    QTest::newRow("MOVE VS 1") << "MOVE VS 1" << QStringList{"K7180CmdsOwner_SyringeValve=0001"} << "";
    QTest::newRow("MOVE VI 0") << "MOVE VI 0" << QStringList{"K7180CmdsOwner_InjectionValve=0000"} << "";
    QTest::newRow("HOME X") << "HOME X" << QStringList{init + "0003"} << "";
    QTest::newRow("HOME Y") << "HOME Y" << QStringList{init + "0000"} << "";
    QTest::newRow("HOME NI") << "HOME NI" << QStringList{init + "0002"} << "";
    QTest::newRow("HOME NA") << "HOME NA" << QStringList{init + "0001"} << "";
    QTest::newRow("HOME S") << "HOME S" << QStringList{init + "0005"} << "";
    QTest::newRow("HOME VS sends nothing") << "HOME VS" << QStringList{} << "";
    QTest::newRow("HOME without motor") << "HOME" << QStringList{} << "";
    QTest::newRow("lower case is no command") << "move X 1" << QStringList{} << "";
    QTest::newRow("home x") << "home x" << QStringList{} << "";
    QTest::newRow("tab inside the command") << "MOVE\tX 1" << QStringList{} << "";
    QTest::newRow("unknown motor") << "MOVE Z 1" << QStringList{} << "";
    QTest::newRow("empty line") << "" << QStringList{} << "";
    QTest::newRow("DELAY sends nothing") << "DELAY 3" << QStringList{} << "";
    QTest::newRow("MOVE X without position")
        << "MOVE X" << QStringList{} << "'' is not a valid floating point value.";
    QTest::newRow("MOVE X not a number")
        << "MOVE X abc" << QStringList{} << "'abc' is not a valid floating point value.";
    QTest::newRow("unknown motor still converts")
        << "MOVE Z abc" << QStringList{} << "'abc' is not a valid floating point value.";
    QTest::newRow("DELAY without time") << "DELAY" << QStringList{} << "'' is not a valid integer value.";
    QTest::newRow("DELAY 1.5") << "DELAY 1.5" << QStringList{} << "'1.5' is not a valid integer value.";
    QTest::newRow("X beyond its register")
        << "MOVE X 800" << QStringList{} << "\"MOVE X\": 800 mm is out of range (0.0 to 716.2 mm).";
    QTest::newRow("X negative") << "MOVE X -1" << QStringList{}
                                << "\"MOVE X\": -1 mm is out of range (0.0 to 716.2 mm).";
    QTest::newRow("needle beyond its register")
        << "MOVE NI 1e6" << QStringList{} << "\"MOVE NI\": 1e6 mm is out of range (0.0 to 533178.6 mm).";
    QTest::newRow("valve beyond its register")
        << "MOVE VI 70000" << QStringList{} << "\"MOVE VI\": 70000 is out of range (0 to 65535).";
    // What a refusal quotes keeps its message one line.
    QTest::newRow("carriage return inside the position")
        << "MOVE X 1\r5" << QStringList{} << "'1\\x0d5' is not a valid floating point value.";
    QTest::newRow("line separator inside the time") << QString::fromUtf8("DELAY 1\u20285") << QStringList{}
                                                    << "'1\\u20285' is not a valid integer value.";
    QTest::newRow("carriage return after a position beyond its register")
        << "MOVE X 800\r" << QStringList{} << "\"MOVE X\": 800\\x0d mm is out of range (0.0 to 716.2 mm).";
}

void TestScriptEngine::lines()
{
    QFETCH(QString, line);
    QFETCH(QStringList, writes);
    QFETCH(QString, refusal);
    const TScriptLinePlan plan = PlanScriptLine(Tokenize(line), QLocale::c());
    QCOMPARE(Written(plan.Plan), writes);
    QCOMPARE(plan.Plan.Refusal, refusal);
}

void TestScriptEngine::statusBarAtStart()
{
    TFixture f;
    const QStringList texts{
        "Scripting Status:", "<b>STOPPED</b>", "Current Line-#:",  "<b></b>", "Repeated Cycles:",
        "<b>0</b>",          "Delay:",         "<b>0ms (0ms)</b>", ""};
    const QList<int> widths{90, 75, 100, 50, 100, 75, 50, 150, 50};
    for (int panel = 0; panel < TScriptEngine::StatusPanelCount; ++panel) {
        QCOMPARE(f.Engine.StatusText(panel), texts.at(panel));
        QCOMPARE(TScriptEngine::StatusWidth(panel), widths.at(panel));
    }
    QCOMPARE(f.Engine.Cycle(), 1);
    QVERIFY(!f.Engine.Running());
}

void TestScriptEngine::delayCountsTicks()
{
    TFixture f;
    QVERIFY(f.Engine.Run({"DELAY 3"}));
    QVERIFY(f.Engine.InDelay());
    QCOMPARE(f.Engine.DelayTimer->interval(), 100);
    QCOMPARE(f.Status(TScriptEngine::spDelay), QStringLiteral("0(300)"));
    const QStringList shown{"0ms (300ms)", "100ms (300ms)", "200ms (300ms)", "300ms (300ms)"};
    for (int tick = 0; tick < shown.size(); ++tick) {
        QVERIFY(f.Engine.InDelay());
        QVERIFY(!f.Wait.IsWaiting());
        f.Engine.DelayTimerTimer();
        QCOMPARE(f.Status(TScriptEngine::spDelay), shown.at(tick));
    }
    // Four ticks of 100 ms, then the motor-ready wait of the line.
    QVERIFY(!f.Engine.InDelay());
    QVERIFY(f.Engine.InReadyWait());
    f.Idle();
    QVERIFY(!f.Engine.Running());
    QCOMPARE(f.Finished, 1);
}

void TestScriptEngine::repeatCountsCycles()
{
    TFixture f;
    f.Engine.Repeat = true;
    QVERIFY(f.Engine.Run({"HOME X", "MOVE VS 1", "home x"}));
    QVERIFY(!f.Engine.Run({"HOME Y"})); // one run at a time
    QStringList lineShown;
    QStringList cycleShown;
    for (int step = 0; step < 8; ++step) {
        QVERIFY(f.Engine.InReadyWait());
        lineShown << f.Status(TScriptEngine::spLine);
        cycleShown << f.Status(TScriptEngine::spCycles);
        f.Idle();
    }
    QCOMPARE(f.Lines, (QList<int>{0, 1, 2, 0, 1, 2, 0, 1, 2}));
    QCOMPARE(lineShown, (QStringList{"1", "2", "3", "1", "2", "3", "1", "2"}));
    QCOMPARE(cycleShown, (QStringList{"1", "1", "1", "2", "2", "2", "3", "3"}));
    // The log is cleared between the lines of a pass, not after its last line.
    QCOMPARE(f.Cleared, (QList<int>{0, 1, 0, 1, 0, 1}));
    QCOMPARE(f.Queued.count("K7180CmdsOwner_InitAxis=0003"), 3);
    QCOMPARE(f.Status(TScriptEngine::spState), QStringLiteral("STARTED"));

    f.Engine.Stop();
    QVERIFY(!f.Engine.Running() && !f.Engine.InReadyWait());
    QCOMPARE(f.Status(TScriptEngine::spState), QStringLiteral("STOPPED"));
    // The cycle count goes on with the next run until it is reset.
    QCOMPARE(f.Engine.Cycle(), 3);
    f.Engine.ResetCycle();
    QCOMPARE(f.Engine.Cycle(), 1);
}

void TestScriptEngine::endsAfterLastLine()
{
    TFixture f;
    QVERIFY(f.Engine.Run({"MOVE X 100", "", "bogus"}));
    for (int line = 0; line < 3; ++line) {
        QVERIFY(f.Engine.InReadyWait()); // also after empty and unknown lines
        f.Idle();
    }
    QVERIFY(!f.Engine.Running());
    QCOMPARE(f.Waits, (QList<int>{0, 1, 2}));
    QCOMPARE(f.Status(TScriptEngine::spState), QStringLiteral("STOPPED"));
    QCOMPARE(f.Status(TScriptEngine::spLine), QStringLiteral("4"));
    QCOMPARE(f.Status(TScriptEngine::spCycles), QStringLiteral("1"));
    QCOMPARE(f.Queued,
             (QStringList{"u16_MovePos1=0000", "u16_MovePos2=23BE", "K7180CmdsOwner_MoveAxis=0003"}));
    QCOMPARE(f.Finished, 1);
    QVERIFY(f.Refusals.isEmpty());
}

void TestScriptEngine::repeatEndsAfterItsPasses()
{
    TFixture f;
    f.Engine.Repeat = true;
    f.Engine.Passes = 2;
    QVERIFY(f.Engine.Run({"HOME X", "HOME Y"}));
    for (int line = 0; line < 4; ++line) {
        QVERIFY(f.Engine.Running());
        f.Idle();
    }
    QVERIFY(!f.Engine.Running());
    QCOMPARE(f.Lines, (QList<int>{0, 1, 0, 1}));
    QCOMPARE(f.Status(TScriptEngine::spCycles), QStringLiteral("2"));
    QCOMPARE(f.Status(TScriptEngine::spLine), QStringLiteral("3"));
}

void TestScriptEngine::emptyScriptEndsAtOnce()
{
    TFixture f;
    QVERIFY(f.Engine.Run({}));
    QVERIFY(!f.Engine.Running() && !f.Engine.InReadyWait());
    QCOMPARE(f.Status(TScriptEngine::spState), QStringLiteral("STOPPED"));
    QCOMPARE(f.Finished, 1);
    QVERIFY(f.Lines.isEmpty());
}

void TestScriptEngine::refusalEndsTheRun_data()
{
    QTest::addColumn<QString>("line");
    QTest::newRow("MOVE X without position") << "MOVE X";
    QTest::newRow("DELAY not a number") << "DELAY x";
    QTest::newRow("step count does not fit") << "MOVE Y 1000";
}

void TestScriptEngine::refusalEndsTheRun()
{
    QFETCH(QString, line);
    TFixture f;
    QVERIFY(f.Engine.Run({"HOME X", line, "HOME Y"}));
    f.Idle();
    QCOMPARE(f.Refusals.size(), 1);
    QVERIFY(!f.Engine.Running() && !f.Engine.InReadyWait() && !f.Engine.InDelay());
    QCOMPARE(f.Status(TScriptEngine::spState), QStringLiteral("STOPPED"));
    QCOMPARE(f.Status(TScriptEngine::spLine), QStringLiteral("2"));
    QCOMPARE(f.Queued, QStringList{"K7180CmdsOwner_InitAxis=0003"});
    // A new run may start straight away.
    QVERIFY(f.Engine.Run({"HOME Y"}));
}

void TestScriptEngine::stopEndsWaitsAtOnce_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("inDelay");
    QTest::newRow("during a delay") << "DELAY 50" << true;
    QTest::newRow("during a motor-ready wait") << "MOVE X 10" << false;
}

void TestScriptEngine::stopEndsWaitsAtOnce()
{
    QFETCH(QString, line);
    QFETCH(bool, inDelay);
    TFixture f;
    QVERIFY(f.Engine.Run({line, "HOME Y"}));
    f.Engine.DelayTimerTimer();
    QCOMPARE(f.Engine.InDelay(), inDelay);
    QCOMPARE(f.Engine.InReadyWait(), !inDelay);
    const int queued = f.Queued.size();
    f.Engine.Stop();
    QVERIFY(!f.Engine.Running() && !f.Engine.InDelay() && !f.Engine.InReadyWait());
    QVERIFY(!f.Wait.IsWaiting());
    QCOMPARE(f.Finished, 1);
    // Nothing of the stopped run goes on: no tick, no answer starts another line.
    f.Engine.DelayTimerTimer();
    f.Idle();
    QCOMPARE(f.Lines, QList<int>{0});
    QCOMPARE(f.Queued.size(), queued);
    // A new delay starts from zero.
    QVERIFY(f.Engine.Run({"DELAY 1"}));
    f.Engine.DelayTimerTimer();
    QCOMPARE(f.Status(TScriptEngine::spDelay), QStringLiteral("0ms (100ms)"));
}

void TestScriptEngine::neverIdleHoldsNothingAfterStop()
{
    TFixture f;
    QVERIFY(f.Engine.Run({"HOME X"}));
    for (int tick = 0; tick < 5; ++tick) {
        f.Answer("0077");
    }
    QVERIFY(f.Engine.Running() && f.Engine.InReadyWait());
    f.Engine.Stop();
    QVERIFY(!f.Engine.Running());
    QVERIFY(!f.Wait.ReadyTimer->isActive() && !f.Engine.DelayTimer->isActive());
    QVERIFY(f.Engine.Run({"HOME Y"}));
    QVERIFY(f.Engine.InReadyWait());
}

void TestScriptEngine::staleAnswerAfterStop()
{
    TFixture f;
    QVERIFY(f.Engine.Run({"HOME X"}));
    f.Wait.ReadyTimerTimer(); // a read is on the line when the user stops
    const TComQueueItemPtr stale = f.Reads.last();
    f.Engine.Stop();
    QVERIFY(f.Engine.Run({"MOVE X 100", "HOME Y"}));
    QVERIFY(f.Engine.InReadyWait());
    // The old read's answer says idle, from before the move: the first line keeps waiting.
    stale->Outcome = TComOutcome::Answered;
    f.Wait.Decode(*stale, QStringLiteral("007F"));
    QVERIFY(f.Engine.InReadyWait());
    QCOMPARE(f.Lines, (QList<int>{0, 0}));
    f.Idle();
    QCOMPARE(f.Lines, (QList<int>{0, 0, 1}));
}

void TestScriptEngine::destroyedDuringAWait()
{
    TMotorReadyWait wait([] { return TComQueueItemPtr(); });
    auto engine = std::make_unique<TScriptEngine>([](const TCommandPlan&) {}, &wait);
    QVERIFY(engine->Run({"HOME X", "HOME Y"}));
    QVERIFY(wait.IsWaiting());
    engine.reset();
    QVERIFY(!wait.IsWaiting());
    wait.Decode(TComQueueItem(QStringLiteral("u16_Status_Motor"), QString()), QStringLiteral("007F"));
}

QTEST_GUILESS_MAIN(TestScriptEngine)
#include "tst_ScriptEngine.moc"
