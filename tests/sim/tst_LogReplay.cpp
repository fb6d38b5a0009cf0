// A saved communication log played back as the instrument: from hand-made rows (what is answered, what
// stays silent, where unasked frames go), from a session recorded with the simulator through the engine and
// saved with the log's export, and as `orvan-sim --replay` (its reports, its summary, its refusals).
#include "comm/APPDataModule.h"
#include "comm/ComLogCsv.h"
#include "comm/ComLogCsvReader.h"
#include "comm/RegisterTransaction.h"
#include "modbus/Modbus.h"
#include "sim/LogReplay.h"
#include "sim/SimulatedInstrument.h"
#include "util/AppPaths.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

namespace {

// A request row as the engine logs it: time in ms, the request text, the field name, kind Tx, and
// a read.
TComLogRow Sent(const QString& request, qint64 time, const QString& field = "Version")
{
    return {time, request, field, {}, TComLogKind::Tx, mbaRead, false};
}

TComLogRow Reply(TComLogKind kind, const QString& answer, qint64 time, const QString& field = "Version")
{
    return {time, answer, field, {}, kind, mbaRead, false};
}

// A frame that arrived with no request waiting for it, so it carries no field.
TComLogRow Unasked(const QString& frame, qint64 time)
{
    return {time, frame, {}, {}, TComLogKind::Unmatched, mbaRead, false};
}

const QByteArray A = ":0F03002D0001??";
const QByteArray B = ":0F0302080001??";

// An answer as the replay sends it: a colon in front, CR LF behind, and the recorded text between.
QByteArray Line(const char* frame)
{
    return QByteArray(":") + frame + "\r\n";
}

// The frames the replay sent, in order, taken from the first argument of each Sent emission.
QList<QByteArray> Sends(const QSignalSpy& spy)
{
    QList<QByteArray> sends;
    for (const QList<QVariant>& arguments : spy)
        sends << arguments.at(0).toByteArray();
    return sends;
}

// One row of a log as the replay compares it: what kind of frame, and the frame.
QStringList Frames(const TComLog& log)
{
    QStringList frames;
    for (const TComLogRow& row : log.Rows())
        frames << QString("%1 %2").arg(int(row.Kind)).arg(row.Frame);
    return frames;
}

} // namespace

class TestLogReplay : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void answersOfARequestInTheirRecordedOrder();
    void recordedTimeOutStaysSilent();
    void requestNotInTheRecordingIsReportedOnce();
    void unaskedFramesKeepTheirPlace_data();
    void unaskedFramesKeepTheirPlace();
    void lateAnswerWaitsForItsRecordedTime();
    void recordedTiming_data();
    void recordedTiming();
    void whatTheLogDoesNotShow();
    void recordedSessionReplaysFrameForFrame();
    void commandLineReportsAndSums();
    void commandLineRefuses_data();
    void commandLineRefuses();

private:
    QTemporaryDir FDir;
};

// FDir belongs to the test object, so every test function shares it as both configuration
// directory and file location.
void TestLogReplay::init()
{
    AppPaths::SetConfigDir(FDir.path());
}

void TestLogReplay::answersOfARequestInTheirRecordedOrder()
{
    TLogReplay replay(
        RecordingFromLog({Sent(A, 0), Reply(TComLogKind::Rx, "0F0302007B01", 3),
                          Sent(B, 10, "u16_GasSensorAlarmEnabled"),
                          Reply(TComLogKind::Rx, "0F03020001F9", 12, "u16_GasSensorAlarmEnabled"),
                          Sent(A, 20), Reply(TComLogKind::Rx, "0F0302007CF8", 22)}),
        TReplayTiming::AtOnce);
    QSignalSpy sent(&replay, &TLogReplay::Sent);
    QSignalSpy usedUp(&replay, &TLogReplay::RecordingUsedUp);
    replay.Receive(A);
    replay.Receive(A);
    replay.Receive(B);
    replay.Receive(A);
    replay.Receive(A);
    // A's two answers come in recorded order across the interleaved B. Once both are used, the
    // last one (7C) is repeated for each further A.
    QCOMPARE(Sends(sent), (QList<QByteArray>{Line("0F0302007B01"), Line("0F0302007CF8"), Line("0F03020001F9"),
                                             Line("0F0302007CF8"), Line("0F0302007CF8")}));
    // RecordingUsedUp fires once, for A, at its first request beyond the recording, and not again
    // on each repeat.
    QCOMPARE(usedUp.size(), 1);
    QCOMPARE(usedUp.at(0).at(0).toByteArray(), A);
    const TReplaySummary summary = replay.Summary();
    QCOMPARE(summary.Answered, 5);
    // Answered counts every reply sent, repeats included: 3 from the recording plus 2 repeats make
    // 5.
    QCOMPARE(summary.Repeated, 2);
    QCOMPARE(summary.Silent, 0);
    QCOMPARE(summary.AnswersUnused, 0);
}

void TestLogReplay::recordedTimeOutStaysSilent()
{
    // The first recorded A timed out and the second was answered; the replay keeps that pairing,
    // so the first A gets silence.
    TLogReplay replay(RecordingFromLog({Sent(A, 0), Reply(TComLogKind::Timeout, "", 500), Sent(A, 720),
                                        Reply(TComLogKind::Rx, "0F0302007B01", 725)}),
                      TReplayTiming::AtOnce);
    QSignalSpy sent(&replay, &TLogReplay::Sent);
    replay.Receive(A);
    QVERIFY(sent.isEmpty());
    replay.Receive(A);
    QCOMPARE(Sends(sent), QList<QByteArray>{Line("0F0302007B01")});
    QCOMPARE(replay.Summary().Silent, 1);
    QCOMPARE(replay.Summary().Answered, 1);
}

void TestLogReplay::requestNotInTheRecordingIsReportedOnce()
{
    TLogReplay replay(RecordingFromLog({Sent(A, 0), Reply(TComLogKind::Rx, "0F0302007B01", 3)}),
                      TReplayTiming::AtOnce);
    QSignalSpy sent(&replay, &TLogReplay::Sent);
    QSignalSpy missing(&replay, &TLogReplay::NotInRecording);
    replay.Receive(":0F0300280004??");
    replay.Receive(":0F0300280004??");
    replay.Receive(":0F03002D0001AB"); // the same register, but not the same request text
    QVERIFY(sent.isEmpty());
    // NotInRecording is signalled once per distinct request text: the repeated text adds no
    // signal, while the one with a different LRC adds one. The summary counts all three arrivals.
    QCOMPARE(missing.size(), 2);
    QCOMPARE(missing.at(0).at(0).toByteArray(), QByteArray(":0F0300280004??"));
    const TReplaySummary summary = replay.Summary();
    QCOMPARE(summary.NotInRecording, 3);
    // A's recorded answer was never asked for.
    QCOMPARE(summary.AnswersUnused, 1);
}

void TestLogReplay::unaskedFramesKeepTheirPlace_data()
{
    QTest::addColumn<QList<TComLogRow>>("rows");
    QTest::addColumn<QList<QByteArray>>("requests");
    QTest::addColumn<QList<QByteArray>>("sent");
    // An unasked frame is sent at the place where it stood between the recorded frames.
    QTest::newRow("noise before the answer")
        << QList<TComLogRow>{Sent(A, 0), Unasked("0F8302C0", 1), Reply(TComLogKind::Rx, "0F0302007B01", 2)}
        << QList<QByteArray>{A} << QList<QByteArray>{Line("0F8302C0"), Line("0F0302007B01")};
    QTest::newRow("a frame after the answer goes before the next answer")
        << QList<TComLogRow>{Sent(A, 0), Reply(TComLogKind::Rx, "0F0302007B01", 2),
                             Unasked("0F8302C0", 60000), Sent(B, 60010, "u16_GasSensorAlarmEnabled"),
                             Reply(TComLogKind::Rx, "0F03020001F9", 60012, "u16_GasSensorAlarmEnabled")}
        << QList<QByteArray>{A, B}
        << QList<QByteArray>{Line("0F0302007B01"), Line("0F8302C0"), Line("0F03020001F9")};
    // B is not in the recording and brings no answer; the leading unasked frame still goes out
    // ahead of A's answer.
    QTest::newRow("frames before the first request")
        << QList<TComLogRow>{Unasked("R1", 0), Sent(A, 5), Reply(TComLogKind::Rx, "0F0302007B01", 7)}
        << QList<QByteArray>{B, A} << QList<QByteArray>{Line("R1"), Line("0F0302007B01")};
    // A request logged as never sent leaves B without an answer and leaves A's answer as it was.
    QTest::newRow("a request that never went out")
        << QList<TComLogRow>{Sent(A, 0), Reply(TComLogKind::Rx, "0F0302007B01", 2),
                             Sent(B, 5, "u16_GasSensorAlarmEnabled"),
                             Reply(TComLogKind::NotSent, "", 6, "u16_GasSensorAlarmEnabled")}
        << QList<QByteArray>{B, A} << QList<QByteArray>{Line("0F0302007B01")};
}

void TestLogReplay::unaskedFramesKeepTheirPlace()
{
    QFETCH(QList<TComLogRow>, rows);
    QFETCH(QList<QByteArray>, requests);
    QFETCH(QList<QByteArray>, sent);
    TLogReplay replay(RecordingFromLog(rows), TReplayTiming::AtOnce);
    QSignalSpy spy(&replay, &TLogReplay::Sent);
    for (const QByteArray& request : requests)
        replay.Receive(request);
    QCOMPARE(Sends(spy), sent);
}

// A late answer sent at once would be taken for the answer it missed: it keeps its recorded distance from
// the request, also when answers come at once.
void TestLogReplay::lateAnswerWaitsForItsRecordedTime()
{
    // The late frame stood 600 ms after the request (1600 - 1000), past the time-out at 1500, so
    // it is held that long even with AtOnce.
    TLogReplay replay(RecordingFromLog({Sent(A, 1000), Reply(TComLogKind::Timeout, "", 1500),
                                        Unasked("0F0302007B01", 1600)}),
                      TReplayTiming::AtOnce);
    QSignalSpy sent(&replay, &TLogReplay::Sent);
    QElapsedTimer clock;
    clock.start();
    replay.Receive(A);
    QVERIFY(sent.isEmpty());
    QTRY_COMPARE(sent.size(), 1);
    QVERIFY2(clock.elapsed() >= 600, qPrintable(QString::number(clock.elapsed())));
    // The held frame counts as sent unprompted, and the request itself counts as silent.
    QCOMPARE(replay.Summary().UnpromptedSent, 1);
    QCOMPARE(replay.Summary().Silent, 1);
}

void TestLogReplay::recordedTiming_data()
{
    QTest::addColumn<TReplayTiming>("timing");
    QTest::addColumn<qint64>("atLeast");
    QTest::newRow("immediate") << TReplayTiming::AtOnce << qint64(0);
    QTest::newRow("recorded") << TReplayTiming::Recorded << qint64(300);
}

void TestLogReplay::recordedTiming()
{
    QFETCH(TReplayTiming, timing);
    QFETCH(qint64, atLeast);
    TLogReplay replay(RecordingFromLog({Sent(A, 1000), Reply(TComLogKind::Rx, "0F0302007B01", 1300)}),
                      timing);
    QSignalSpy sent(&replay, &TLogReplay::Sent);
    QElapsedTimer clock;
    clock.start();
    replay.Receive(A);
    // AtOnce sends within Receive. Recorded sends nothing yet, and its answer follows no sooner
    // than the recorded 300 ms (1300 - 1000).
    QCOMPARE(sent.size(), atLeast == 0 ? 1 : 0);
    QTRY_COMPARE(sent.size(), 1);
    QVERIFY(clock.elapsed() >= atLeast);
}

void TestLogReplay::whatTheLogDoesNotShow()
{
    // The degasser logs requests only; the autosampler keeps the request of a status read out of its log.
    const TLogRecording recording =
        RecordingFromLog({Sent(A, 0), Sent(B, 10, "u16_GasSensorAlarmEnabled"),
                          Reply(TComLogKind::Rx, "0F03020001F9", 12, "STATUS_REGS")});
    // A and B get no reply of their own: the reply row names STATUS_REGS rather than B's field, so
    // it pairs with no request.
    QCOMPARE(recording.RequestsWithoutReply, 2);
    QCOMPARE(recording.AnswersWithoutRequest, 1);
    TLogReplay replay(recording, TReplayTiming::AtOnce);
    QSignalSpy sent(&replay, &TLogReplay::Sent);
    replay.Receive(A);
    replay.Receive(B);
    QVERIFY(sent.isEmpty());
    // Both requests stay silent, and the stray answer is never used.
    QCOMPARE(replay.Summary().Silent, 2);
    QCOMPARE(replay.Summary().AnswersUnused, 1);

    // An empty log, a lone NotSent row, and a request that never went out all leave nothing to
    // replay.
    QVERIFY(!RecordingFromLog({}).HasFrames());
    QVERIFY(!RecordingFromLog({Reply(TComLogKind::NotSent, "", 0)}).HasFrames());
    QVERIFY(!RecordingFromLog({Sent(A, 0), Reply(TComLogKind::NotSent, "", 1)}).HasFrames());
}

namespace {

// The steps of a session with the oven: reads, a write, a time-out, a late answer, and a value the
// instrument changes between two reads. `sim` is the instrument being recorded; null when replaying.
void RunSession(TAPPDataModule& module, TComLog& log, TSimulatedInstrument* sim)
{
    TMBK3370 map;
    int queued = 0;
    int reported = 0;
    module.OnTxItem = [&log](const TComQueueItemPtr& item) { log.AppendSent(*item); };
    module.OnRxItem = [&log, &reported](const TComQueueItemPtr& item) {
        log.AppendReply(*item);
        ++reported;
    };
    QObject::connect(&module, &TAPPDataModule::UnmatchedPacket, &log, &TComLog::AppendUnmatched);
    // QVERIFY2 inside this lambda returns only from the lambda, so callers check
    // QTest::currentTestFailed after RunSession.
    const auto queue = [&](TModBusAccess access, const char* field, const QString& data = {}) {
        const TRegisterTransaction transaction = MakeRegisterTransaction(map, access, field, data);
        QVERIFY2(transaction, qPrintable(transaction.Refusal));
        module.COM_SendStr(transaction.Item);
        ++queued;
    };
    // Waits until every queued item has come back through OnRxItem, time-outs included.
    const auto waitForAll = [&] { QTRY_COMPARE_WITH_TIMEOUT(reported, queued, 5000); };

    for (const char* field : {"ManufacturerDeviceID", "Serial", "Version", "u16_GasSensorAlarmThresholdPPM"})
        queue(mbaRead, field);
    waitForAll();
    // Writes 0x00FA (250) to the threshold the first reads saw as 0190 (400), then reads it back.
    queue(mbaWrite, "u16_GasSensorAlarmThresholdPPM", "00FA");
    queue(mbaRead, "u16_GasSensorAlarmThresholdPPM");
    waitForAll();
    // A silent instrument makes this Version read time out.
    if (sim)
        sim->Faults.Silent = true;
    queue(mbaRead, "Version");
    waitForAll();
    if (sim) {
        sim->Faults.Silent = false;
        // Each answer now comes 600 ms late, after the Serial read has timed out, so it reaches
        // the log as an unmatched frame.
        sim->Faults.LateEveryNth = 1;
        sim->Faults.LateMs = 600; // in the middle of the quiet time after the time-out
    }
    queue(mbaRead, "Serial");
    waitForAll();
    // The late answer comes after the report, so the session waits until it is the log's last row.
    QTRY_VERIFY_WITH_TIMEOUT(log.Rows().last().Kind == TComLogKind::Unmatched, 3000);
    if (sim) {
        sim->Faults.LateEveryNth = 0;
        // The instrument changes the threshold by itself to 321 (0x141), so the next read answers
        // unlike the two before.
        sim->Simulator().Bank().Set("u16_GasSensorAlarmThresholdPPM", 321);
    }
    queue(mbaRead, "u16_GasSensorAlarmThresholdPPM");
    queue(mbaRead, "Version");
    waitForAll();
}

} // namespace

void TestLogReplay::recordedSessionReplaysFrameForFrame()
{
    TComLog recorded;
    {
        TSimulatedInstrument sim("K3370");
        QVERIFY2(sim.Start(), qPrintable(sim.ErrorString()));
        TAPPDataModule module;
        module.ComPort1->SetPort(sim.PortName());
        QVERIFY(module.ComPort1->Open());
        RunSession(module, recorded, &sim);
        // A failed check inside RunSession only left a lambda, so the failure is caught here.
        if (QTest::currentTestFailed())
            return;
    }
    const QString path = FDir.filePath("session.csv");
    // Export and reload through CSV, so the replay sees only what the saved file keeps.
    QVERIFY(ExportComLogCsv(recorded, path));
    QString error;
    const std::optional<QList<TComLogRow>> rows = LoadComLogCsv(path, &error);
    QVERIFY2(rows, qPrintable(error));

    TLogReplay replay(RecordingFromLog(*rows), TReplayTiming::AtOnce);
    QSignalSpy missing(&replay, &TLogReplay::NotInRecording);
    QVERIFY2(replay.Start(), qPrintable(replay.ErrorString()));
    TComLog replayed;
    TAPPDataModule module;
    module.ComPort1->SetPort(replay.PortName());
    QVERIFY(module.ComPort1->Open());
    // No simulator here: the time-out and the late answer must come from the recording alone.
    RunSession(module, replayed, nullptr);
    if (QTest::currentTestFailed())
        return;

    const QStringList frames = Frames(recorded);
    QCOMPARE(Frames(replayed), frames);
    // What the session was made of: a time-out, a late answer, and one request whose answer changed from
    // 400 to the 250 written and then to the instrument's own 321.
    QVERIFY(frames.contains(QString("%1 ").arg(int(TComLogKind::Timeout))));
    // Exactly one unmatched frame: the late answer to the 8-byte Serial read.
    QCOMPARE(frames.filter(QString("%1 0F0308").arg(int(TComLogKind::Unmatched))).size(), 1);
    for (const char* threshold : {"0190", "00FA", "0141"})
        QCOMPARE(frames.filter(QString("%1 0F0302%2").arg(int(TComLogKind::Rx)).arg(threshold)).size(), 1);
    QVERIFY(missing.isEmpty());
    const TReplaySummary summary = replay.Summary();
    // Eight answered: four first reads, the write, its read-back and the last two reads. The two
    // silent ones are the timed-out Version read and the Serial read whose answer came late.
    QCOMPARE(summary.Answered, 8);
    QCOMPARE(summary.Silent, 2);
    QCOMPARE(summary.UnpromptedSent, 1);
    QCOMPARE(summary.AnswersUnused, 0);
}

namespace {

struct TRun
{
    // Stays -1 when the program does not finish within 10 s, because RunSim then returns a default
    // TRun.
    int ExitCode = -1;
    QString Out;
    QString Err;
};

TRun RunSim(const QStringList& arguments)
{
    QProcess sim;
    sim.start(QStringLiteral(ORVAN_SIM_PATH), arguments);
    if (!sim.waitForFinished(10000))
        return {};
    return {sim.exitCode(), QString::fromUtf8(sim.readAllStandardOutput()),
            QString::fromUtf8(sim.readAllStandardError())};
}

} // namespace

void TestLogReplay::commandLineReportsAndSums()
{
    TComLog log;
    // Two Version requests with different answers, 7B first and 7C second.
    log.Append(Sent(":0F03002D0001??", 0));
    log.Append(Reply(TComLogKind::Rx, "0F0302007B01", 3));
    log.Append(Sent(":0F03002D0001??", 20));
    log.Append(Reply(TComLogKind::Rx, "0F0302007C00", 23));
    const QString path = FDir.filePath("version.csv");
    QVERIFY(ExportComLogCsv(log, path));

    QProcess sim;
    sim.start(QStringLiteral(ORVAN_SIM_PATH), {"--replay", path, "--link", FDir.filePath("port")});
    QVERIFY(sim.waitForReadyRead(5000));
    // The program's first output line is the path of the link it made, and the port is opened on
    // that link.
    QCOMPARE(QString::fromUtf8(sim.readLine()).trimmed(), FDir.filePath("port"));

    TAPPDataModule module;
    module.ComPort1->SetPort(FDir.filePath("port"));
    QVERIFY(module.ComPort1->Open());
    QList<TComQueueItemPtr> reported;
    module.OnRxItem = [&reported](const TComQueueItemPtr& item) { reported << item; };
    TMBK3370 map;
    // Version takes the first answer; neither Serial read is in the recording, and the 7C answer
    // stays unused.
    for (const char* field : {"Version", "Serial", "Serial"})
        module.COM_SendStr(MakeRegisterTransaction(map, mbaRead, field).Item);
    QTRY_COMPARE_WITH_TIMEOUT(reported.size(), 3, 5000);
    QCOMPARE(reported[0]->RxBuffer, QStringLiteral("0F0302007B01"));
    QCOMPARE(reported[1]->Outcome, TComOutcome::TimedOut);
    module.ComPort1->Close();

    ::kill(pid_t(sim.processId()), SIGINT);
    QVERIFY(sim.waitForFinished(5000));
    QCOMPARE(sim.exitStatus(), QProcess::NormalExit);
    QCOMPARE(sim.exitCode(), 0);
    // stderr names the unknown request once although it came twice, while the summary counts both.
    QCOMPARE(QString::fromUtf8(sim.readAllStandardError()),
             QStringLiteral("not in the recording: :0F0300280004??\n"));
    const QString summary = QString::fromUtf8(sim.readAllStandardOutput());
    QVERIFY2(summary.contains("requests answered: 1\n"), qPrintable(summary));
    QVERIFY(summary.contains("requests not in the recording: 2\n"));
    QVERIFY(summary.contains("answers left unused: 1\n"));
    QVERIFY(!QFile::exists(FDir.filePath("port")));
}

void TestLogReplay::commandLineRefuses_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("error");
    TComLog log;
    log.Append(Sent(":0F03002D0001??", 0));
    const QByteArray good = ComLogToCsv(log).toUtf8();
    // Bad log files exit with 1 and bad options with 2. LOG in each message stands for the file's
    // path.
    QTest::newRow("damaged") << QByteArray(good).replace("Tx: [", "Tx [") << QStringList{} << 1
                             << "LOG: row 1 (line 2): the String cell \"Tx [ :0F03002D0001?? ]\" is neither "
                                "\"Tx: [ ... ]\" nor \"Rx: [ ... ]\"";
    QTest::newRow("foreign") << QByteArray("Date;Amount\r\n1.1.2026;12\r\n") << QStringList{} << 1
                             << "LOG: line 1: not a communication log: its header does not start with "
                                "\"Event,String,\"";
    QTest::newRow("no frames") << ComLogToCsv(TComLog()).toUtf8() << QStringList{} << 1
                               << "LOG: holds no frames to replay";
    QTest::newRow("with an instrument") << good << QStringList{"--instrument", "K3370"} << 2
                                        << "--instrument cannot be used with --replay: the log says what the "
                                           "instrument does";
    QTest::newRow("unknown timing") << good << QStringList{"--timing", "slow"} << 2
                                    << "--timing takes 'recorded' or 'immediate', not 'slow'";
}

void TestLogReplay::commandLineRefuses()
{
    QFETCH(QByteArray, file);
    QFETCH(QStringList, options);
    QFETCH(int, exitCode);
    QFETCH(QString, error);
    const QString path = FDir.filePath("log.csv");
    QFile out(path);
    QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
    out.write(file);
    out.close();
    const TRun run = RunSim(QStringList{"--replay", path} + options);
    QCOMPARE(run.ExitCode, exitCode);
    // Each refusal is a single stderr line with the program prefix, and nothing goes to stdout.
    QCOMPARE(run.Err, "orvan-sim: " + QString(error).replace("LOG", path) + "\n");
    QVERIFY(run.Out.isEmpty());
}

QTEST_GUILESS_MAIN(TestLogReplay)
#include "tst_LogReplay.moc"
