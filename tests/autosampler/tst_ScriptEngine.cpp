// The motion script engine without a window: tokenizing, what each line queues, and the run with its
// delays, motor-ready waits, repeats, stops and refusals, driven tick by tick; writes the instrument
// refuses or leaves unanswered, the wait limit, and the line closing or lost under a run.
#include "autosampler/core/MotorReadyWait.h"
#include "autosampler/core/ScriptEngine.h"
#include "comm/APPDataModule.h"
#include "util/AppPaths.h"

#include "../support/FakeTransport.h"

#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {

// Flattens a plan into "Field=Data" texts, the same form the fixture writes into TxBuffer, so
// planned and queued writes compare alike.
QStringList Written(const TCommandPlan& plan)
{
    QStringList texts;
    for (const TPlannedTransaction& item : plan.Items)
        texts << item.Field + "=" + item.Data;
    return texts;
}

// Strips the bold tags the status panels wrap their values in, so cases compare only the value;
// statusBarAtStart checks the tagged text itself.
QString Plain(const QString& rich)
{
    QString text = rich;
    return text.remove(QStringLiteral("<b>")).remove(QStringLiteral("</b>"));
}

// An engine on a recorded queue and a motor-ready wait that the test answers itself. The items it queues
// are kept, so the test can report them back as the data module would.
struct TFixture
{
    QStringList Queued;            // every write, in order
    QList<TComQueueItemPtr> Items; // the same, as queued
    QList<int> Lines;              // every line started
    QList<int> Cleared;            // lines after which the log was cleared
    QList<int> Waits;              // lines whose motor-ready wait started
    QList<TScriptStop> Stops;      // why runs failed
    QStringList Refusals;          // the reasons
    // Counts Finished signals; cases expect exactly 1, so a run that finishes twice shows up.
    int Finished = 0;
    QList<TComQueueItemPtr> Reads; // the motor-state reads the wait queued
    // The wait's callback sends nothing: it only records a motor-state read, which the test
    // answers itself through Answer.
    TMotorReadyWait Wait{[this] {
        Reads << std::make_shared<TComQueueItem>(QStringLiteral("u16_Status_Motor"), QString());
        return Reads.last();
    }};
    // Engine is declared after Wait and holds its address, so Wait is built first and outlives it;
    // the first callback makes an item whose TxBuffer is "Field=Data", the second records each
    // item the engine queues.
    TScriptEngine Engine{[](const TPlannedTransaction& planned) {
                             auto item = std::make_shared<TComQueueItem>(planned.Field, QString());
                             item->Access = planned.Access;
                             item->TxBuffer = planned.Field + "=" + planned.Data;
                             return TRegisterTransaction{item, {}};
                         },
                         [this](const TComQueueItemPtr& item) {
                             Items << item;
                             Queued << item->TxBuffer;
                         },
                         &Wait};

    TFixture()
    {
        // The C locale fixes how positions and times are read and shown.
        Engine.Locale = QLocale::c();
        // Each signal feeds one of the lists above, so cases can check what happened and in which
        // order.
        QObject::connect(&Engine, &TScriptEngine::LineStarted,
                         [this](int index, const TScriptCommand&, const TCommandPlan&) { Lines << index; });
        QObject::connect(&Engine, &TScriptEngine::LineEnded, [this](int index) { Cleared << index; });
        QObject::connect(&Engine, &TScriptEngine::ReadyWaitStarted, [this](int index) { Waits << index; });
        QObject::connect(&Engine, &TScriptEngine::Failed,
                         [this](int, TScriptStop why, const QString& reason) {
                             Stops << why;
                             Refusals << reason;
                         });
        QObject::connect(&Engine, &TScriptEngine::Finished, [this] { ++Finished; });
    }
    // The wait asks, and the controller answers with its motor-state word.
    void Answer(const char* data)
    {
        // ReadyTimerTimer makes the wait ask, which appends a fresh read to Reads; that newest
        // read is the one marked answered and decoded.
        Wait.ReadyTimerTimer();
        Reads.last()->Outcome = TComOutcome::Answered;
        Wait.Decode(*Reads.last(), QLatin1String(data));
    }
    // The controller reports all motors idle.
    void Idle() { Answer("007F"); }
    // The data module reports a queued item back to its owner.
    static void Report(const TComQueueItemPtr& item, TComOutcome outcome, const QString& rx = {})
    {
        // Sets outcome and answer, then calls the owner's handler only when Owner.Reaches() is
        // true, the way the data module hands an item back to its owner.
        item->Outcome = outcome;
        item->RxBuffer = rx;
        if (item->Owner.Reaches())
            item->Owner.Handler(item);
    }
    // The text of one status panel without its bold tags.
    QString Status(int panel) const { return Plain(Engine.StatusText(panel)); }
};

// A well-formed answer to any read (the motor-state word for every read) or write (its echo).
QByteArray InstrumentAnswer(const QByteArray& request, const QString& motorWord)
{
    const QString frame = QString::fromLatin1(request).trimmed().remove(':').chopped(2);
    const QString function = frame.mid(2, 2);
    // Functions 03 and 04 are Modbus register reads: the answer keeps address and function, gives
    // a byte count of 02, the motor word as the one register, then "00".
    if (function == "03" || function == "04")
        return ":" + (frame.left(4) + "02" + motorWord + "00").toLatin1() + "\r\n";
    return ":" + frame.left(12).toLatin1() + "00\r\n";
}

// The engine on the real data module over an in-memory line, its items built from the controller's
// register map and answered by an instrument whose motors stay busy.
struct TLineFixture
{
    // Holds the configuration for this fixture and is removed with it.
    QTemporaryDir Config;
    // Set by the transport factory below; the module owns the transport itself.
    TFakeTransport* Line = nullptr;
    std::unique_ptr<TAPPDataModule> Module;
    std::unique_ptr<TModbus> Map = CreateRegisterMap(QStringLiteral("K7180"));
    QStringList Notices;
    std::unique_ptr<TMotorReadyWait> Wait;
    std::unique_ptr<TScriptEngine> Engine;
    QList<TScriptStop> Stops;
    int Finished = 0;

    TLineFixture()
    {
        AppPaths::SetConfigDir(Config.path());
        // The module builds its transport through this factory; every request is answered after 5
        // ms, reads with the motor word "0077", which keeps the wait going.
        Module = std::make_unique<TAPPDataModule>([this] {
            auto line = std::make_unique<TFakeTransport>();
            Line = line.get();
            line->Responder = [](const QByteArray& request, int& delay) {
                delay = 5;
                return InstrumentAnswer(request, QStringLiteral("0077"));
            };
            return line;
        });
        QObject::connect(Module.get(), &TAPPDataModule::LineNotice,
                         [this](const QString& text) { Notices << text; });
        // The wait's reads are real register transactions sent through the module; the handler
        // decodes a reply only when it was answered and not refused, taking the data from its
        // received buffer.
        Wait = std::make_unique<TMotorReadyWait>([this] {
            const TRegisterTransaction read =
                MakeRegisterTransaction(*Map, mbaRead, QStringLiteral("u16_Status_Motor"));
            read.Item->Owner = {Wait.get(), [this](const TComQueueItemPtr& item) {
                                    if (item->IsAnswered() && !item->IsRefused())
                                        Wait->Decode(*item,
                                                     Map->ReadTokenize(item->RxBuffer, ttRx, false).Data);
                                }};
            Module->COM_SendStr(read.Item);
            return read.Item;
        });
        // Items come from the K7180 register map and go out through the module.
        Engine = std::make_unique<TScriptEngine>(
            [this](const TPlannedTransaction& planned) {
                return MakeRegisterTransaction(*Map, planned.Access, planned.Field, planned.Data);
            },
            [this](const TComQueueItemPtr& item) { Module->COM_SendStr(item); }, Wait.get());
        Engine->Locale = QLocale::c();
        // Watching the line lets the engine stop as soon as the line closes or is lost;
        // lineGoneWithoutWatcher runs without it.
        Engine->WatchLine(Module.get());
        QObject::connect(Engine.get(), &TScriptEngine::Failed,
                         [this](int, TScriptStop why, const QString&) { Stops << why; });
        QObject::connect(Engine.get(), &TScriptEngine::Finished, [this] { ++Finished; });
    }
    // Engine and wait go first, as both send through the module, and the module is destroyed
    // before the register map and the directory members are.
    ~TLineFixture()
    {
        Engine.reset();
        Wait.reset();
        Module.reset();
    }
    QString Status(int panel) const { return Plain(Engine->StatusText(panel)); }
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
    void failedWriteEndsTheRun_data();
    void failedWriteEndsTheRun();
    void lineGoneWithoutWatcher();
    void waitLimit();
    void lineGoneEndsTheRun_data();
    void lineGoneEndsTheRun();
    void runOnAClosedLine();
};

// Only spaces separate words: leading and repeated ones vanish, a tab stays inside its word, at
// most four words are kept, and missing ones are empty.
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

// All four words are compared, the empty ones included.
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
    // Empty text gives no lines; a final line break adds none, an empty line between others is
    // kept, and "\r\n" ends a line like "\n" does.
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

// A MOVE of X, Y, NI, NA or S writes the two position registers and then the move command; VS and
// VI set one valve register; HOME writes one init command, VS excepted.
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
    // Lines that are no known command write nothing and are not refused either: these rows, DELAY
    // and the empty line all give an empty plan with an empty refusal.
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
    // The position is converted before the motor is looked at, so a position that is no number is
    // refused even for an unknown motor.
    QTest::newRow("unknown motor still converts")
        << "MOVE Z abc" << QStringList{} << "'abc' is not a valid floating point value.";
    QTest::newRow("DELAY without time") << "DELAY" << QStringList{} << "'' is not a valid integer value.";
    QTest::newRow("DELAY 1.5") << "DELAY 1.5" << QStringList{} << "'1.5' is not a valid integer value.";
    // A number that parses but lies outside its register's range is refused with the line's
    // command, the value as written and the range.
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
    // A control character after a number is part of the word: no number, not the number before it.
    QTest::newRow("carriage return after a position beyond its register")
        << "MOVE X 800\r" << QStringList{} << "'800\\x0d' is not a valid floating point value.";
    QTest::newRow("carriage returns after a position")
        << "MOVE X 15\r\r" << QStringList{} << "'15\\x0d\\x0d' is not a valid floating point value.";
    QTest::newRow("tab after a position")
        << "MOVE VS 1\t" << QStringList{} << "'1\\x09' is not a valid floating point value.";
    // A no-break space is no separator, so it becomes part of the word and is quoted as it is.
    QTest::newRow("no-break space before a position")
        << QString::fromUtf8("MOVE X \u00a015") << QStringList{}
        << QString::fromUtf8("'\u00a015' is not a valid floating point value.");
    QTest::newRow("carriage return after a time")
        << "DELAY 3\r" << QStringList{} << "'3\\x0d' is not a valid integer value.";
    QTest::newRow("position too large for any register")
        << "MOVE NI 1e30" << QStringList{} << "\"MOVE NI\": 1e30 mm is out of range (0.0 to 533178.6 mm).";
    // "inf" and "nan" are refused as no numbers, not as out of range.
    QTest::newRow("infinite position")
        << "MOVE X inf" << QStringList{} << "'inf' is not a valid floating point value.";
    QTest::newRow("position not a number")
        << "MOVE X nan" << QStringList{} << "'nan' is not a valid floating point value.";
    // A delay holds at most a day.
    QTest::newRow("DELAY of a day") << "DELAY 864000" << QStringList{} << "";
    // One delay unit is 100 ms (DELAY 3 waits 300 ms), so 864000 units are 86,400,000 ms, 24
    // hours.
    QTest::newRow("DELAY beyond a day")
        << "DELAY 864001" << QStringList{} << "\"DELAY\": 864001 is out of range (0 to 864000).";
    // 92233720368547759 × 100 = 9223372036854775900, past the largest 64-bit value
    // 9223372036854775807; the delay is refused by its range rather than wrapping round.
    QTest::newRow("DELAY whose milliseconds overflow")
        << "DELAY 92233720368547759" << QStringList{}
        << "\"DELAY\": 92233720368547759 is out of range (0 to 864000).";
    QTest::newRow("DELAY of 18 digits") << "DELAY 999999999999999999" << QStringList{}
                                        << "\"DELAY\": 999999999999999999 is out of range (0 to 864000).";
    QTest::newRow("DELAY negative") << "DELAY -1" << QStringList{}
                                    << "\"DELAY\": -1 is out of range (0 to 864000).";
    // Twenty digits do not fit a 64-bit integer at all, so this is refused as no integer.
    QTest::newRow("DELAY beyond 64 bits") << "DELAY 99999999999999999999" << QStringList{}
                                          << "'99999999999999999999' is not a valid integer value.";
}

// Plans one tokenized line under the C locale and compares its writes and its refusal text.
void TestScriptEngine::lines()
{
    QFETCH(QString, line);
    QFETCH(QStringList, writes);
    QFETCH(QString, refusal);
    const TScriptLinePlan plan = PlanScriptLine(Tokenize(line), QLocale::c());
    QCOMPARE(Written(plan.Plan), writes);
    QCOMPARE(plan.Plan.Refusal, refusal);
}

// Before any run the nine panels read STOPPED, an empty line, 0 cycles and 0 delay, while Cycle()
// already returns 1.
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
    // DELAY 3 runs on a 100 ms timer; the case calls DelayTimerTimer by hand instead of waiting
    // for it.
    QVERIFY(f.Engine.Run({"DELAY 3"}));
    QVERIFY(f.Engine.InDelay());
    QCOMPARE(f.Engine.DelayTimer->interval(), 100);
    // Before the first tick the panel reads "0(300)"; from the first tick on it counts elapsed
    // time in the form "Xms (300ms)".
    QCOMPARE(f.Status(TScriptEngine::spDelay), QStringLiteral("0(300)"));
    const QStringList shown{"0ms (300ms)", "100ms (300ms)", "200ms (300ms)", "300ms (300ms)"};
    for (int tick = 0; tick < shown.size(); ++tick) {
        QVERIFY(f.Engine.InDelay());
        // No motor-ready wait runs while a delay counts.
        QVERIFY(!f.Wait.IsWaiting());
        f.Engine.DelayTimerTimer();
        QCOMPARE(f.Status(TScriptEngine::spDelay), shown.at(tick));
    }
    // Four ticks of 100 ms, then the motor-ready wait of the line.
    QVERIFY(!f.Engine.InDelay());
    // A DELAY line too ends with a motor-ready wait, here answered idle to end the run.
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
    // Run refuses while a run is going.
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
    // Both panels count from 1: line index 0 shows "1", and the first pass is cycle 1.
    QCOMPARE(lineShown, (QStringList{"1", "2", "3", "1", "2", "3", "1", "2"}));
    QCOMPARE(cycleShown, (QStringList{"1", "1", "1", "2", "2", "2", "3", "3"}));
    // The log is cleared between the lines of a pass, not after its last line.
    QCOMPARE(f.Cleared, (QList<int>{0, 1, 0, 1, 0, 1}));
    // HOME X writes once per pass; "home x" is no command and writes nothing.
    QCOMPARE(f.Queued.count("K7180CmdsOwner_InitAxis=0003"), 3);
    QCOMPARE(f.Status(TScriptEngine::spState), QStringLiteral("STARTED"));

    // Stop ends the run and its wait at once.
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
    // After the last of three lines the line panel reads 4, one past the last line.
    QCOMPARE(f.Status(TScriptEngine::spLine), QStringLiteral("4"));
    QCOMPARE(f.Status(TScriptEngine::spCycles), QStringLiteral("1"));
    // Only the MOVE wrote anything; the empty and unknown lines only waited.
    QCOMPARE(f.Queued,
             (QStringList{"u16_MovePos1=0000", "u16_MovePos2=23BE", "K7180CmdsOwner_MoveAxis=0003"}));
    QCOMPARE(f.Finished, 1);
    QVERIFY(f.Refusals.isEmpty());
}

void TestScriptEngine::repeatEndsAfterItsPasses()
{
    TFixture f;
    f.Engine.Repeat = true;
    // Passes 2 ends a repeating run after two passes: four lines, the cycle panel at 2 and the
    // line panel at 3.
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
    // An empty script is accepted and finishes inside Run, with no line started.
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
    QTest::newRow("DELAY longer than a day") << "DELAY 92233720368547759";
    QTest::newRow("position followed by carriage returns") << "MOVE X 15\r\r";
}

void TestScriptEngine::refusalEndsTheRun()
{
    QFETCH(QString, line);
    TFixture f;
    QVERIFY(f.Engine.Run({"HOME X", line, "HOME Y"}));
    f.Idle();
    QCOMPARE(f.Refusals.size(), 1);
    QCOMPARE(f.Stops, QList<TScriptStop>{TScriptStop::BadLine});
    QVERIFY(!f.Engine.Running() && !f.Engine.InReadyWait() && !f.Engine.InDelay());
    QCOMPARE(f.Status(TScriptEngine::spState), QStringLiteral("STOPPED"));
    QCOMPARE(f.Status(TScriptEngine::spLine), QStringLiteral("2"));
    QCOMPARE(f.Engine.StopMessage(), "Stopped at line 2. " + f.Refusals.first());
    QCOMPARE(f.Finished, 1);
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
    // On DELAY 50 this call is a delay tick; on the MOVE line there is no delay, and the run stays
    // in its motor-ready wait.
    f.Engine.DelayTimerTimer();
    QCOMPARE(f.Engine.InDelay(), inDelay);
    QCOMPARE(f.Engine.InReadyWait(), !inDelay);
    const int queued = f.Queued.size();
    // Stop finishes the run itself, so Finished counts 1.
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

// Five busy answers do not end the wait; Stop then has to halt both the ready timer and the delay
// timer, and a new run waits afresh.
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
    // The new run starts with MOVE X 100 and then waits for ready.
    QVERIFY(f.Engine.Run({"MOVE X 100", "HOME Y"}));
    QVERIFY(f.Engine.InReadyWait());
    // The old read's answer says idle, from before the move: the first line keeps waiting.
    stale->Outcome = TComOutcome::Answered;
    f.Wait.Decode(*stale, QStringLiteral("007F"));
    QVERIFY(f.Engine.InReadyWait());
    // Lines holds the first line of each run; the stale read's idle answer started nothing.
    QCOMPARE(f.Lines, (QList<int>{0, 0}));
    f.Idle();
    QCOMPARE(f.Lines, (QList<int>{0, 0, 1}));
}

// A wait whose callback gives a null item and an engine whose callbacks do nothing: the run still
// reaches its first motor-ready wait.
void TestScriptEngine::destroyedDuringAWait()
{
    TMotorReadyWait wait([] { return TComQueueItemPtr(); });
    auto engine =
        std::make_unique<TScriptEngine>([](const TPlannedTransaction&) { return TRegisterTransaction(); },
                                        [](const TComQueueItemPtr&) {}, &wait);
    QVERIFY(engine->Run({"HOME X", "HOME Y"}));
    QVERIFY(wait.IsWaiting());
    // Destroying the engine ends the wait it started; the Decode after it meets a wait with no
    // engine behind it.
    engine.reset();
    QVERIFY(!wait.IsWaiting());
    wait.Decode(TComQueueItem(QStringLiteral("u16_Status_Motor"), QString()), QStringLiteral("007F"));
}

void TestScriptEngine::failedWriteEndsTheRun_data()
{
    QTest::addColumn<int>("outcome");
    QTest::addColumn<QString>("rx");
    QTest::addColumn<int>("why");
    QTest::addColumn<QString>("message");
    QTest::newRow("refused") << int(TComOutcome::Answered) << "0F900377" << int(TScriptStop::WriteRefused)
                             << "Stopped at line 2. The instrument refused the write of u16_MovePos2 "
                                "(exception 03, illegal data value).";
    QTest::newRow("unanswered") << int(TComOutcome::TimedOut) << "" << int(TScriptStop::NoAnswer)
                                << "Stopped at line 2. The instrument did not answer the write of "
                                   "u16_MovePos2.";
}

void TestScriptEngine::failedWriteEndsTheRun()
{
    QFETCH(int, outcome);
    QFETCH(QString, rx);
    QFETCH(int, why);
    QFETCH(QString, message);
    TFixture f;
    // HOME X queues one item; after its idle answer MOVE X 100 queues three, 4 in all.
    QVERIFY(f.Engine.Run({"HOME X", "MOVE X 100", "HOME Y"}));
    f.Idle();
    QCOMPARE(f.Items.size(), 4);
    // The three writes of line 2 are one batch: the line's later writes stay back after a failure.
    QVERIFY(f.Items.at(1)->Batch && f.Items.at(1)->Batch == f.Items.at(3)->Batch);
    QVERIFY(f.Items.at(0)->Batch != f.Items.at(1)->Batch);
    TFixture::Report(f.Items.at(0), TComOutcome::Answered, "0F0600..");
    TFixture::Report(f.Items.at(1), TComOutcome::Answered, "0F0600..");
    QVERIFY(f.Engine.Running());
    // The failing second write stops the run and its wait, and its message also shows in the spare
    // panel.
    TFixture::Report(f.Items.at(2), TComOutcome(outcome), rx);
    QVERIFY(!f.Engine.Running() && !f.Engine.InReadyWait() && !f.Wait.IsWaiting());
    QCOMPARE(f.Stops, QList<TScriptStop>{TScriptStop(why)});
    QCOMPARE(f.Engine.StopMessage(), message);
    QCOMPARE(f.Status(TScriptEngine::spState), QStringLiteral("STOPPED"));
    QCOMPARE(f.Status(TScriptEngine::spSpare), message);
    QCOMPARE(f.Finished, 1);
    // The write the batch kept back, and anything after, change nothing more.
    TFixture::Report(f.Items.at(3), TComOutcome::Cancelled);
    f.Idle();
    QCOMPARE(f.Lines, (QList<int>{0, 1}));
    QCOMPARE(f.Finished, 1);
    // The next run starts afresh; a report of the old run's items is not its business.
    QVERIFY(f.Engine.Run({"HOME Y"}));
    // A new run clears the spare panel.
    QCOMPARE(f.Status(TScriptEngine::spSpare), QString());
    // Reporting the old run's third item as timed out leaves the new run going.
    TFixture::Report(f.Items.at(2), TComOutcome::TimedOut);
    QVERIFY(f.Engine.Running());
}

void TestScriptEngine::lineGoneWithoutWatcher()
{
    TFixture f;
    // No WatchLine here, so the engine learns of the closed line only from the report.
    QVERIFY(f.Engine.Run({"MOVE VS 1", "HOME Y"}));
    // NotSent stands for a closed line; without a watcher the stop comes after this call returns,
    // so the run is still going here and QTRY lets the event loop deliver it.
    TFixture::Report(f.Items.at(0), TComOutcome::NotSent);
    QVERIFY(f.Engine.Running()); // a watcher of the line would say how it went, within this event
    QTRY_VERIFY(!f.Engine.Running());
    QCOMPARE(f.Stops, QList<TScriptStop>{TScriptStop::LineClosed});
    QCOMPARE(f.Engine.StopMessage(), QStringLiteral("Stopped at line 1. The write of "
                                                    "K7180CmdsOwner_SyringeValve was not sent: the line was "
                                                    "closed."));
    QVERIFY(!f.Wait.IsWaiting());
}

void TestScriptEngine::waitLimit()
{
    TFixture f;
    QVERIFY(f.Engine.Run({"HOME X", "HOME Y"}));
    QVERIFY(!f.Engine.WaitLimitTimer->isActive()); // no limit: waits as long as it takes
    f.Idle();
    f.Engine.Stop();

    // WaitLimit counts seconds: 2 gives a 2000 ms interval.
    f.Engine.WaitLimit = 2;
    QVERIFY(f.Engine.Run({"HOME X", "HOME Y", "HOME S"}));
    QVERIFY(f.Engine.WaitLimitTimer->isActive());
    QCOMPARE(f.Engine.WaitLimitTimer->interval(), 2000);
    QCOMPARE(f.Engine.WaitLimitTimer->timerType(), Qt::PreciseTimer); // never before the limit
    // Lines keeps the first run's {0, 1}, and this run adds its own {0, 1}.
    f.Idle(); // ready in time: the next line's wait has its own limit
    QCOMPARE(f.Lines, (QList<int>{0, 1, 0, 1}));
    QVERIFY(f.Engine.WaitLimitTimer->isActive());
    f.Answer("0077");
    f.Engine.WaitLimitTimerTimer();
    QVERIFY(!f.Engine.Running() && !f.Wait.IsWaiting() && !f.Engine.WaitLimitTimer->isActive());
    QCOMPARE(f.Stops, QList<TScriptStop>{TScriptStop::WaitLimit});
    QCOMPARE(f.Engine.StopMessage(),
             QStringLiteral("Stopped at line 2. The motors did not report ready within 2 s."));
    // An idle answer after the stop starts no line.
    f.Idle();
    QCOMPARE(f.Lines, (QList<int>{0, 1, 0, 1}));
}

// Six rows: each of three ways the line goes, Disconnect, lost or a failed reopen, once during a
// delay and once during a motor-ready wait.
void TestScriptEngine::lineGoneEndsTheRun_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<bool>("inDelay");
    QTest::addColumn<QString>("event"); // Disconnect, lost, or a reopen that failed
    QTest::addColumn<QString>("message");
    const QString script = "MOVE VS 1\nDELAY 50\nMOVE VS 0\nMOVE VI 1\nMOVE VI 0";
    const QString lost = "The connection on /dev/pts/9 was lost (Input/output error).";
    const QString closed = "The line to /dev/ttyUSB0 was closed.";
    const QString unopened = "Cannot open /dev/ttyUSB0: Permission denied.";
    for (const bool inDelay : {true, false}) {
        const char* during = inDelay ? "a delay" : "a motor-ready wait";
        const QString line = inDelay ? "Stopped at line 2. " : "Stopped at line 1. ";
        QTest::addRow("Disconnect during %s", during) << script << inDelay << "Disconnect" << line + closed;
        QTest::addRow("port lost during %s", during) << script << inDelay << "lost" << line + lost;
        QTest::addRow("reopen failed during %s", during) << script << inDelay << "reopen" << line + unopened;
    }
}

void TestScriptEngine::lineGoneEndsTheRun()
{
    QFETCH(QString, script);
    QFETCH(bool, inDelay);
    QFETCH(QString, event);
    QFETCH(QString, message);
    TLineFixture f;
    f.Module->ComPort1->SetPort(QStringLiteral("/dev/ttyUSB0"));
    QVERIFY(f.Module->ComPort1->Open());
    if (inDelay) {
        // The first line's motors report ready, so the run reaches its delay.
        f.Line->Responder = [](const QByteArray& request, int& delay) {
            delay = 5;
            return InstrumentAnswer(request, QStringLiteral("007F"));
        };
    }
    QVERIFY(f.Engine->Run(script.split('\n')));
    if (inDelay)
        QTRY_VERIFY_WITH_TIMEOUT(f.Engine->InDelay(), 5000);
    else
        QTRY_VERIFY_WITH_TIMEOUT(f.Line->Writes.size() >= 2, 5000); // the write and a motor-state read
    QVERIFY(f.Engine->InReadyWait() != inDelay);
    // A motor-state read on the line when it goes.
    f.Line->Responder = {};
    if (inDelay)
        f.Wait->ReadyTimerTimer();
    else
        QTRY_VERIFY(f.Module->ComState() == csWaitingForAnswer);
    // Writes counted now; the reopen below must add none.
    const int written = f.Line->Writes.size();

    if (event == "lost") {
        f.Line->Drop(QStringLiteral("The connection on /dev/pts/9 was lost (Input/output error)."));
    } else if (event == "Disconnect") {
        f.Module->ComPort1->Close();
    } else {
        // What a reopen says when the port cannot be had again; the line is then closed.
        Q_EMIT f.Module->ComError(QStringLiteral("Cannot open /dev/ttyUSB0: Permission denied."));
        // The error text emitted just before the close is what the stop message quotes, instead of
        // the plain closed text.
        f.Module->ComPort1->Close();
    }
    // The stop comes within the event itself: Running is already false, without polling.
    QVERIFY(!f.Engine->Running());
    QVERIFY(!f.Engine->InDelay() && !f.Engine->InReadyWait() && !f.Wait->IsWaiting());
    QCOMPARE(f.Stops, QList<TScriptStop>{TScriptStop::LineClosed});
    QCOMPARE(f.Finished, 1);
    QCOMPARE(f.Status(TScriptEngine::spState), QStringLiteral("STOPPED"));
    QCOMPARE(f.Engine->StopMessage(), message);
    QCOMPARE(f.Status(TScriptEngine::spSpare), message);
    QTest::qWait(1500); // a delay tick or a motor-state check of the old run would come here
    QVERIFY(f.Notices.size() <= 1);
    // Still one stop: nothing of the old run reported again in the time waited.
    QCOMPARE(f.Stops.size(), 1);

    // The next Connect sends nothing of the old run.
    f.Line->Responder = [](const QByteArray& request, int& delay) {
        delay = 5;
        return InstrumentAnswer(request, QStringLiteral("007F"));
    };
    // Reopening with idle answers sends none of the old run's lines or reads and does not restart
    // it.
    QVERIFY(f.Module->ComPort1->Open());
    QTest::qWait(1500);
    QCOMPARE(f.Line->Writes.size(), written);
    QVERIFY(!f.Engine->Running());
    QCOMPARE(f.Finished, 1);
}

// The port is named but never opened.
void TestScriptEngine::runOnAClosedLine()
{
    TLineFixture f;
    f.Module->ComPort1->SetPort(QStringLiteral("/dev/ttyUSB0"));
    QVERIFY(f.Engine->Run({"MOVE VS 1", "HOME Y"}));
    QVERIFY(!f.Engine->Running());
    QCOMPARE(f.Stops, QList<TScriptStop>{TScriptStop::LineClosed});
    QCOMPARE(f.Engine->StopMessage(),
             QStringLiteral("Stopped at line 1. The line to /dev/ttyUSB0 is closed."));
    QTest::qWait(50);
    QVERIFY(f.Notices.isEmpty()); // nothing was queued, so nothing was refused
}

// QTEST_GUILESS_MAIN runs the cases under a QCoreApplication, as no widgets are used.
QTEST_GUILESS_MAIN(TestScriptEngine)
#include "tst_ScriptEngine.moc"
