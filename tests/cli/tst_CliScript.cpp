// orvan-cli script against orvan-sim --instrument K7290 on a pseudo-terminal, both as separate processes:
// a script run twice with its frames in order, a refused line, Ctrl-C in the middle of a run, and runs
// that end with the line and the reason: a silent instrument (wait limit, unanswered write), a refused
// write, and a simulator killed under the run.
#include "journal/JournalStore.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

// Each slot runs the CLI binary at ORVAN_CLI_PATH as a child process against a simulator started
// from ORVAN_SIM_PATH. It then checks the exit code, the tab-separated rows on stdout and the
// newest journal entry.
class TestCliScript : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void runsTwiceWithItsFrames();
    void refusedLineStopsTheRun();
    void carriageReturnInARefusedLine();
    void interruptStopsAfterTheCurrentLine();
    void waitLimitEndsTheRun();
    void unansweredWriteEndsTheRun();
    void refusedWriteEndsTheRun();
    void killedSimulatorEndsTheRun();
    void badWaitLimit_data();
    void badWaitLimit();

private:
    QString Script(const QByteArray& text);
    void Start(QProcess& cli, const QStringList& args);
    // A second simulator with fault options; its port.
    QString StartSim(QProcess& sim, const QStringList& faults);

    // The newest entry of the service journal the runs write into.
    TJournalEntry NewestJournalEntry() const
    {
        // The journal is read from FDir, the same directory passed as --config-dir, so it sees
        // exactly the runs of this test object.
        const std::vector<TJournalEntry> entries = TJournalStore(FDir.filePath("journal")).Read().Entries;
        // An empty journal gives a default entry, so the field comparisons fail instead of
        // indexing past the end.
        return entries.empty() ? TJournalEntry() : entries.front();
    }

    // Holds the script file, the journal and any settings for all slots. The script file is
    // overwritten by each Script() call.
    QTemporaryDir FDir;
    // The simulator started in init() for every slot. Slots that need fault options start a second
    // one of their own.
    QProcess FSim;
    // The pseudo-terminal path the simulator prints as its first line of output.
    QString FPort;
};

void TestCliScript::init()
{
    // The simulator is started anew before each slot, so no motor or register state carries over
    // from an earlier test.
    FSim.start(QStringLiteral(ORVAN_SIM_PATH), QStringList{"--instrument", "K7290"});
    // The first output line is the pty path; without it within 5 s the slot fails before any CLI
    // runs.
    QVERIFY(FSim.waitForReadyRead(5000));
    FPort = QString::fromUtf8(FSim.readLine()).trimmed();
    QVERIFY(FPort.startsWith("/dev/pts/"));
}

void TestCliScript::cleanup()
{
    // terminate() asks the simulator to exit. The 3 s wait keeps a lingering process from
    // overlapping the next init().
    FSim.terminate();
    FSim.waitForFinished(3000);
}

QString TestCliScript::Script(const QByteArray& text)
{
    // The same file name is used on every call, and the journal entry later names it as
    // "script.isf".
    const QString path = FDir.filePath("script.isf");
    QFile file(path);
    // Truncate makes a shorter script replace a longer earlier one completely. If the open fails,
    // the path is still returned and the CLI run shows the failure.
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(text);
    return path;
}

void TestCliScript::Start(QProcess& cli, const QStringList& args)
{
    // The caller's arguments come after the fixed ones, so script path, --repeat and --wait-limit
    // can be given in any order there.
    cli.start(QStringLiteral(ORVAN_CLI_PATH),
              QStringList{"script", "--port", FPort, "--config-dir", FDir.path()} + args);
    QVERIFY(cli.waitForStarted());
}

QString TestCliScript::StartSim(QProcess& sim, const QStringList& faults)
{
    sim.start(QStringLiteral(ORVAN_SIM_PATH), QStringList{"--instrument", "K7290"} + faults);
    // An empty return means no port line arrived, which the callers' startsWith("/dev/pts/") check
    // rejects.
    if (!sim.waitForReadyRead(5000))
        return {};
    return QString::fromUtf8(sim.readLine()).trimmed();
}

void TestCliScript::runsTwiceWithItsFrames()
{
    QProcess cli;
    Start(cli, {Script("MOVE VS 1\nDELAY 1\nMOVE X 100\n"), "--repeat", "2"});
    QVERIFY(cli.waitForFinished(60000));
    const QString err = QString::fromUtf8(cli.readAllStandardError());
    QCOMPARE(err, QString());
    QCOMPARE(cli.exitCode(), 0);
    const QStringList out = QString::fromUtf8(cli.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    // Three script lines times two passes give six rows, plus the closing summary line: seven in
    // all.
    QCOMPARE(out.size(), 7);
    QStringList numbers;
    QStringList texts;
    // Only the six line rows are split into columns: number, line text, frames written and wait
    // time.
    for (int line = 0; line < 6; ++line) {
        const QStringList columns = out.at(line).split('\t');
        QCOMPARE(columns.size(), 4);
        numbers << columns.at(0);
        texts << columns.at(1);
        // The wait takes at least the one-second interval of the motor-state check.
        const QString wait = columns.at(3);
        // The 900 ms floor leaves 100 ms of slack below the one-second check interval for timer
        // jitter.
        QVERIFY2(wait.endsWith(" ms") && wait.chopped(3).toInt() >= 900, qPrintable(out.at(line)));
    }
    // Numbering restarts at 1 on the second pass, so the number is the script line, not a running
    // count.
    QCOMPARE(numbers, (QStringList{"1", "2", "3", "1", "2", "3"}));
    QCOMPARE(texts.at(2), QStringLiteral("MOVE X 100"));
    QCOMPARE(out.at(1).split('\t').at(2), QString()); // a delay queues nothing
    // The three writes of MOVE X, in order: the two positions, then the command.
    const QStringList frames = out.at(2).split('\t').at(2).split(' ');
    // MOVE VS 1 writes one frame, DELAY none and MOVE X three. That makes 4 writes per pass and 8
    // for the two passes in the summary.
    QCOMPARE(frames.size(), 3);
    QVERIFY2(frames.at(1).contains("23BE"), qPrintable(frames.at(1)));
    QVERIFY2(frames.at(2).endsWith("0003??"), qPrintable(frames.at(2)));
    QCOMPARE(out.at(6), QStringLiteral("lines run 6, passes 2, writes 8, answered 8, completed"));
    // The run is one entry of the service journal, not one per write.
    const TJournalEntry run = NewestJournalEntry();
    QCOMPARE(run.Kind, TJournalKind::ScriptRun);
    // The 3 and 2 match the script's three lines and --repeat 2, and the end is Completed with no
    // detail.
    QCOMPARE(run.Script, (TJournalScriptRun{"script.isf", 3, 2, TScriptRunEnd::Completed, {}}));
    QCOMPARE(run.Port, FPort);
}

void TestCliScript::refusedLineStopsTheRun()
{
    QProcess cli;
    Start(cli, {Script("MOVE VI 0\nMOVE X\nMOVE VI 1\n")});
    QVERIFY(cli.waitForFinished(30000));
    // A line the CLI cannot parse ends the run with exit code 1, the same code as a write the
    // instrument refuses.
    QCOMPARE(cli.exitCode(), 1);
    QVERIFY(
        QString::fromUtf8(cli.readAllStandardError()).contains("'' is not a valid floating point value."));
    const QStringList out = QString::fromUtf8(cli.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    QCOMPARE(out.size(), 3);
    // A stopped line keeps four columns: its number, its text, an empty frames column and
    // "stopped".
    QCOMPARE(out.at(1), QStringLiteral("2\tMOVE X\t\tstopped"));
    QCOMPARE(out.at(2), QStringLiteral("lines run 2, passes 1, writes 1, answered 1, stopped"));
    const TJournalEntry run = NewestJournalEntry();
    // A refused line is recorded as Failed, unlike Ctrl-C, which the interrupt test records as
    // Stopped.
    QCOMPARE(run.Script.End, TScriptRunEnd::Failed);
    QVERIFY2(run.Script.Detail.startsWith("Stopped at line 2. "), qPrintable(run.Script.Detail));
}

void TestCliScript::carriageReturnInARefusedLine()
{
    QProcess cli;
    // The stray carriage return inside the value must not split the line or the row.
    Start(cli, {Script("MOVE VI 0\nMOVE X 1\r5\n")});
    QVERIFY(cli.waitForFinished(30000));
    QCOMPARE(cli.exitCode(), 1);
    QCOMPARE(
        QString::fromUtf8(cli.readAllStandardError()),
        QStringLiteral("orvan-cli: Stopped at line 2. '1\\x0d5' is not a valid floating point value.\n"));
    const QStringList out = QString::fromUtf8(cli.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    QCOMPARE(out.size(), 3);
    QCOMPARE(out.at(1), QStringLiteral("2\tMOVE X 1\\x0d5\t\tstopped"));
}

void TestCliScript::interruptStopsAfterTheCurrentLine()
{
    QProcess cli;
    Start(cli, {Script("MOVE VS 1\nDELAY 100\nMOVE VS 0\n"), "--repeat", "5"});
    // The first line has ended: the run is inside the long delay.
    QVERIFY(cli.waitForReadyRead(20000));
    ::kill(pid_t(cli.processId()), SIGINT);
    QVERIFY(cli.waitForFinished(10000));
    // NormalExit with code 128 + SIGINT means the CLI caught the signal and exited on its own
    // rather than being killed by it.
    QCOMPARE(cli.exitStatus(), QProcess::NormalExit);
    QCOMPARE(cli.exitCode(), 128 + SIGINT);
    const QStringList out = QString::fromUtf8(cli.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    QCOMPARE(out.size(), 3);
    QCOMPARE(out.at(1), QStringLiteral("2\tDELAY 100\t\tstopped"));
    QCOMPARE(out.at(2), QStringLiteral("lines run 2, passes 1, writes 1, answered 1, stopped"));
    const TJournalEntry run = NewestJournalEntry();
    QCOMPARE(run.Script.End, TScriptRunEnd::Stopped); // Ctrl-C is the user's stop
    // A user stop carries no reason after the line, unlike the fault cases.
    QCOMPARE(run.Script.Detail, QStringLiteral("Stopped at line 2."));
}

void TestCliScript::waitLimitEndsTheRun()
{
    QProcess sim;
    // With --silent the simulator never answers, so the readiness check of HOME VS can only end by
    // the limit.
    const QString port = StartSim(sim, {"--silent"});
    QVERIFY(port.startsWith("/dev/pts/"));
    QProcess cli;
    QElapsedTimer clock;
    clock.start();
    // HOME VS sends nothing and still waits for the motors.
    cli.start(QStringLiteral(ORVAN_CLI_PATH),
              QStringList{"script", "--port", port, "--config-dir", FDir.path(), "--wait-limit", "2",
                          Script("HOME VS\nMOVE VS 1\n")});
    QVERIFY(cli.waitForFinished(20000));
    const qint64 took = clock.elapsed();
    qInfo("orvan-cli script --wait-limit 2 against a silent instrument ended after %lld ms", took);
    // The run must wait out the whole 2 s limit before giving up. The 20 s bound only guards
    // against a hang.
    QVERIFY(took >= 2000);
    // Exit code 3 is shared by every case here where the instrument stops answering or the
    // connection is lost.
    QCOMPARE(cli.exitCode(), 3);
    QCOMPARE(QString::fromUtf8(cli.readAllStandardError()),
             QStringLiteral("orvan-cli: Stopped at line 1. The motors did not report ready within 2 s.\n"));
    const QStringList out = QString::fromUtf8(cli.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    QCOMPARE(out,
             (QStringList{"1\tHOME VS\t\tstopped", "lines run 1, passes 1, writes 0, answered 0, stopped"}));
    sim.terminate();
    sim.waitForFinished(3000);
}

void TestCliScript::unansweredWriteEndsTheRun()
{
    QProcess sim;
    const QString port = StartSim(sim, {"--silent"});
    QVERIFY(port.startsWith("/dev/pts/"));
    QProcess cli;
    cli.start(QStringLiteral(ORVAN_CLI_PATH), QStringList{"script", "--port", port, "--config-dir",
                                                          FDir.path(), Script("MOVE VS 1\nMOVE VS 0\n")});
    QVERIFY(cli.waitForFinished(20000));
    QCOMPARE(cli.exitCode(), 3);
    QCOMPARE(QString::fromUtf8(cli.readAllStandardError()),
             QStringLiteral("orvan-cli: Stopped at line 1. The instrument did not answer the write of "
                            "K7180CmdsOwner_SyringeValve.\n"));
    const QStringList out = QString::fromUtf8(cli.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    QCOMPARE(out.size(), 2);
    QCOMPARE(out.at(1), QStringLiteral("lines run 1, passes 1, writes 1, answered 0, stopped"));
    sim.terminate();
    sim.waitForFinished(3000);
}

void TestCliScript::refusedWriteEndsTheRun()
{
    QProcess sim;
    // Only writes to this one register are refused; every other write is answered as usual.
    const QString port = StartSim(sim, {"--refuse-writes", "u16_MovePos2"});
    QVERIFY(port.startsWith("/dev/pts/"));
    QProcess cli;
    cli.start(QStringLiteral(ORVAN_CLI_PATH),
              QStringList{"script", "--port", port, "--config-dir", FDir.path(),
                          Script("MOVE VS 1\nMOVE X 100\nMOVE VS 0\n")});
    QVERIFY(cli.waitForFinished(30000));
    // A write the instrument refuses ends the run with exit code 1, not 3 as for silence.
    QCOMPARE(cli.exitCode(), 1);
    QCOMPARE(QString::fromUtf8(cli.readAllStandardError()),
             QStringLiteral("orvan-cli: Stopped at line 2. The instrument refused the write of u16_MovePos2 "
                            "(exception 03, illegal data value).\n"));
    const QStringList out = QString::fromUtf8(cli.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    QCOMPARE(out.size(), 3);
    QVERIFY2(out.at(1).startsWith("2\tMOVE X 100\t") && out.at(1).endsWith("\tstopped"),
             qPrintable(out.at(1)));
    // The move command after the refused position stayed back, and line 3 never started.
    QCOMPARE(out.at(2), QStringLiteral("lines run 2, passes 1, writes 4, answered 2, stopped"));
    sim.terminate();
    sim.waitForFinished(3000);
}

void TestCliScript::killedSimulatorEndsTheRun()
{
    QProcess cli;
    // --wait-limit 0 is accepted, since the bad-limit rows reject only negative values, values
    // over 86400, and anything that is not a whole number.
    Start(cli, {Script("MOVE VS 1\nDELAY 100\nMOVE VS 0\n"), "--wait-limit", "0"});
    // The first line has ended: the run is inside the long delay.
    QVERIFY(cli.waitForReadyRead(20000));
    FSim.kill();
    QVERIFY(FSim.waitForFinished(3000));
    QVERIFY(cli.waitForFinished(10000));
    QCOMPARE(cli.exitStatus(), QProcess::NormalExit);
    QCOMPARE(cli.exitCode(), 3);
    const QString err = QString::fromUtf8(cli.readAllStandardError());
    // The message names the port and must fit on one line, so it is said exactly once.
    QVERIFY2(err.startsWith("orvan-cli: Stopped at line 2. The connection on " + FPort) &&
                 err.contains(" was lost") && err.count('\n') == 1,
             qPrintable(err));
    const QStringList out = QString::fromUtf8(cli.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    QCOMPARE(out.size(), 3);
    QCOMPARE(out.at(1), QStringLiteral("2\tDELAY 100\t\tstopped"));
}

void TestCliScript::badWaitLimit_data()
{
    QTest::addColumn<QString>("limit");
    QTest::newRow("negative") << "-1";
    // 86401 is one more than the seconds in a day, the first value past the accepted range.
    QTest::newRow("beyond a day") << "86401";
    QTest::newRow("not a number") << "2s";
    QTest::newRow("fraction") << "1.5";
}

void TestCliScript::badWaitLimit()
{
    QFETCH(QString, limit);
    QProcess cli;
    Start(cli, {Script("HOME VS\n"), "--wait-limit", limit});
    QVERIFY(cli.waitForFinished(10000));
    // Exit code 2 marks a bad command line, as with an unknown map in the serial tests. Empty
    // stdout shows no line ran.
    QCOMPARE(cli.exitCode(), 2);
    QVERIFY(QString::fromUtf8(cli.readAllStandardError()).startsWith("orvan-cli: --wait-limit takes"));
    QVERIFY(cli.readAllStandardOutput().isEmpty());
}

QTEST_GUILESS_MAIN(TestCliScript)
#include "tst_CliScript.moc"
