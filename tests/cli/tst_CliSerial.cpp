// orvan-cli read / write against orvan-sim on a pseudo-terminal, both as separate processes, and against a
// scripted line that answers as badly as a faulty instrument can.
#include "sim/PtyLink.h"

#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {
// The outcome of one CLI run. exitCode stays -1 and both strings stay empty when the process does
// not finish in time.
struct TRun
{
    int exitCode = -1;
    QString out;
    QString err;
};
} // namespace

class TestCliSerial : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void readPrintsOneLinePerName();
    void writeNeedsTheUnlock();
    void portFromTheSettingsFile();
    void refusedBeforeAnythingIsSent();
    void silentInstrumentTimesOut();
    void scriptedLine_data();
    void scriptedLine();
    void textLongerThanItsRegisterIsRefused();
    void unusableSettingsAreSaidOnce();

private:
    void StartSim(const QStringList& extra = {});
    // Runs one CLI command to completion with --config-dir appended, so every run sees the same
    // settings directory.
    TRun Cli(const QStringList& args);

    // The directory for ComPort.ini and other settings, shared by all runs of one test object.
    QTemporaryDir FConfig;
    QProcess FSim;
    QString FPort;
};

void TestCliSerial::init()
{
    StartSim();
}

void TestCliSerial::cleanup()
{
    FSim.terminate();
    FSim.waitForFinished(3000);
}

void TestCliSerial::StartSim(const QStringList& extra)
{
    // A running simulator is stopped first, so a slot can replace the one from init() with one
    // that has extra options.
    if (FSim.state() != QProcess::NotRunning) {
        FSim.terminate();
        FSim.waitForFinished(3000);
    }
    // The instrument model is fixed; only fault options are added.
    FSim.start(QStringLiteral(ORVAN_SIM_PATH), QStringList{"--instrument", "K2040"} + extra);
    QVERIFY(FSim.waitForReadyRead(5000));
    FPort = QString::fromUtf8(FSim.readLine()).trimmed();
    QVERIFY(FPort.startsWith("/dev/pts/"));
}

TRun TestCliSerial::Cli(const QStringList& args)
{
    QProcess cli;
    cli.start(QStringLiteral(ORVAN_CLI_PATH), args + QStringList{"--config-dir", FConfig.path()});
    // Twenty seconds bounds each run; a hang gives the default TRun and fails the caller's
    // comparisons.
    if (!cli.waitForFinished(20000))
        return {};
    return {cli.exitCode(), QString::fromUtf8(cli.readAllStandardOutput()),
            QString::fromUtf8(cli.readAllStandardError())};
}

void TestCliSerial::readPrintsOneLinePerName()
{
    const TRun run = Cli({"read", "--port", FPort, "--map", "K2040", "ManufacturerDeviceID", "DeviceClass",
                          "DeviceRuntimeCounter"});
    QCOMPARE(run.err, QString());
    QCOMPARE(run.exitCode, 0);
    // Each name gets its own row: the name, the raw data in hex and the value read from it. The
    // rows follow the order of the names on the command line.
    QCOMPARE(run.out, QStringLiteral("ManufacturerDeviceID\t4B32303430000000000000000000000000000000\tK2040\n"
                                     "DeviceClass\t0001\t1\n"
                                     "DeviceRuntimeCounter\t00000000\t0\n"));
}

void TestCliSerial::writeNeedsTheUnlock()
{
    TRun run = Cli({"write", "--port", FPort, "--map", "K2040", "Serial=00012"});
    // Without the unlock, the instrument answers the write with an exception; the row shows it and
    // the exit code is 1.
    QCOMPARE(run.out, QStringLiteral("Serial\tEXCEPTION 03\n"));
    QCOMPARE(run.exitCode, 1);
    // The items run in command-line order: the unlock first, then the serial, then the save
    // command.
    run = Cli({"write", "--port", FPort, "--map", "K2040", "CommonCmdsOwner_Enable_Write=8627",
               "Serial=00012", "CommonCmdsOwner_OrvanDeviceDataSave=0001"});
    QCOMPARE(run.out,
             QStringLiteral(
                 "CommonCmdsOwner_Enable_Write\tOK\nSerial\tOK\nCommonCmdsOwner_OrvanDeviceDataSave\tOK\n"));
    QCOMPARE(run.exitCode, 0);
    run = Cli({"read", "--port", FPort, "--map", "K2040", "Serial"});
    // A fresh read in a new process returns the written serial, so the write reached the
    // instrument.
    QCOMPARE(run.out, QStringLiteral("Serial\t3030303132000000\t00012\n"));
}

void TestCliSerial::portFromTheSettingsFile()
{
    {
        // The inner scope destroys the QSettings object, which writes the file before the CLI
        // reads it.
        QSettings ini(FConfig.filePath("ComPort.ini"), QSettings::IniFormat);
        ini.setValue("ComPort1/Port", FPort);
    }
    // No --port is given, so the port can only come from the ComPort1 entry of the settings file.
    const TRun run = Cli({"read", "--map", "K2040", "Version"});
    // Version shows a fourth column beyond the raw data and the number.
    QCOMPARE(run.out, QStringLiteral("Version\t007B\t123\t1.23\n"));
    QCOMPARE(run.exitCode, 0);
}

void TestCliSerial::refusedBeforeAnythingIsSent()
{
    // The CLI refuses Pump_Flow's value before sending, and this refusal holds back Options too,
    // so stdout stays empty.
    TRun run = Cli({"write", "--port", FPort, "--map", "K2040", "Options=0004", "Pump_Flow=11170"});
    QCOMPARE(run.exitCode, 1);
    QCOMPARE(run.out, QString());
    QVERIFY(run.err.contains("Pump_Flow"));
    run = Cli({"read", "--port", FPort, "--map", "K2040", "Options"});
    QCOMPARE(run.out, QStringLiteral("Options\t0004\t4\n")); // the write before it was not sent either
    // A row longer than one answer can carry is refused with the reason, nothing is sent.
    run = Cli({"read", "--port", FPort, "--map", "K6040", "Version", "u32_Scan_Data_2"});
    QCOMPARE(run.exitCode, 1);
    QCOMPARE(run.out, QString());
    // One Modbus read answers at most 125 registers, so a 204-register row can never be fetched in
    // one request.
    QVERIFY(run.err.contains("u32_Scan_Data_2 holds 204 registers; one read carries at most 125"));
    run = Cli({"read", "--port", FPort, "--map", "K9", "Options"});
    // An unknown map name is a command-line error, exit code 2, unlike the exit code 1 for a
    // refused value or a missing port.
    QCOMPARE(run.exitCode, 2);
    run = Cli({"read", "--port", "/dev/does-not-exist", "--map", "K2040", "Options"});
    QCOMPARE(run.exitCode, 1);
    QVERIFY(run.err.contains("does not exist"));
}

void TestCliSerial::silentInstrumentTimesOut()
{
    // Replaces the simulator from init() with a silent one on a new port.
    StartSim({"--silent"});
    const TRun run = Cli({"read", "--port", FPort, "--map", "K2040", "Version", "Options"});
    // A timeout does not stop the command: Options is still sent and times out on its own row.
    QCOMPARE(run.out, QStringLiteral("Version\tTIMEOUT\nOptions\tTIMEOUT\n"));
    QCOMPARE(run.exitCode, 1);
}

void TestCliSerial::scriptedLine_data()
{
    // Element 0 is the command and the rest are the names, so one row tests several requests in
    // one process.
    QTest::addColumn<QStringList>("items");   // "read NAME" or "write NAME=DATA" (one command for all)
    QTest::addColumn<QStringList>("answers"); // per request: what the line does, see scriptedLine()
    QTest::addColumn<QString>("out");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("err"); // a part of stderr; empty: stderr is empty

    const QStringList read{"read", "Version", "Options"};
    const QStringList write{"write", "Options=0004", "Version=007B"};
    // Each row's answers are used in order, one per request frame the CLI sends.
    QTest::newRow("answers in time") << read << QStringList{"value 007B", "value 0002"}
                                     << "Version\t007B\t123\t1.23\nOptions\t0002\t2\n"
                                     << 0 << "";
    // A frame cut short after its byte count holds no data, so the CLI reports TIMEOUT for that
    // item.
    QTest::newRow("no data") << read << QStringList{"raw :0F030212", "value 0002"}
                             << "Version\tTIMEOUT\nOptions\t0002\t2\n"
                             << 1 << "";
    QTest::newRow("data not hex") << read << QStringList{"raw :0F0302ZZ-Q12", "value 0002"}
                                  << "Version\tTIMEOUT\nOptions\t0002\t2\n"
                                  << 1 << "";
    // 1010 hex digits far exceed what the frame's byte count announces.
    QTest::newRow("more data than counted")
        << read << QStringList{"raw :0F0302" + QString(1010, 'A') + "12", "value 0002"}
        << "Version\tTIMEOUT\nOptions\t0002\t2\n"
        << 1 << "";
    QTest::newRow("control characters") << read << QStringList{"raw :0F0302\t\x01\x02\x03\x04", "value 0002"}
                                        << "Version\tTIMEOUT\nOptions\t0002\t2\n"
                                        << 1 << "";
    // The answer comes 650 ms after the request, later than the CLI waits. It must also not be
    // taken as the answer to the Options request that follows.
    QTest::newRow("late answer") << read << QStringList{"late 650 value 007B", "value 0002"}
                                 << "Version\tTIMEOUT\nOptions\t0002\t2\n"
                                 << 1 << "";
    // A duplicate answer to Version must not be taken as the answer to Options.
    QTest::newRow("second answer") << read << QStringList{"twice value 007B", "value 0002"}
                                   << "Version\t007B\t123\t1.23\nOptions\t0002\t2\n"
                                   << 0 << "";
    QTest::newRow("write echoed") << write << QStringList{"echo", "echo"} << "Options\tOK\nVersion\tOK\n"
                                  << 0 << "";
    // An echo counts only when it matches the request; another register or value leaves the write
    // unconfirmed.
    QTest::newRow("echo naming register 0000")
        << write << QStringList{"raw :0F06000000049A", "echo"} << "Options\tTIMEOUT\nVersion\tOK\n"
        << 1 << "";
    QTest::newRow("echo with another value")
        << write << QStringList{"raw :0F06007E00059A", "echo"} << "Options\tTIMEOUT\nVersion\tOK\n"
        << 1 << "";
    QTest::newRow("garbage echo") << write << QStringList{"raw :0F06ZZ", "echo"}
                                  << "Options\tTIMEOUT\nVersion\tOK\n"
                                  << 1 << "";
    // The stale echo of the Options write must not count as the echo for Version.
    QTest::newRow("late echo of the previous write")
        << write << QStringList{"late 650 echo", "echo"} << "Options\tTIMEOUT\nVersion\tOK\n"
        << 1 << "";
    QTest::newRow("line vanishes") << write << QStringList{"echo", "gone"}
                                   << "Options\tOK\nVersion\tTIMEOUT\n"
                                   << 1 << "the device disappeared";
    QTest::newRow("line vanishes with items queued")
        << QStringList{"read", "Version", "Options", "Serial"} << QStringList{"value 007B", "gone"}
        << "Version\t007B\t123\t1.23\nOptions\tTIMEOUT\nSerial\tNOT SENT\n"
        << 1 << "the device disappeared";
}

// Answers per request: "value XXXX" (a read answer with that data), "echo" (a write's echo), "raw TEXT"
// (TEXT as it stands), "late MS ..." and "twice ..." (the rest later, or two times), "gone" (the line
// vanishes), "" (silence).
void TestCliSerial::scriptedLine()
{
    QFETCH(QStringList, items);
    QFETCH(QStringList, answers);
    QFETCH(QString, out);
    QFETCH(int, exitCode);
    QFETCH(QString, err);

    // The test drives its own pty instead of a simulator, so each answer byte is chosen by the
    // row.
    auto link = std::make_unique<TPtyLink>();
    QVERIFY2(link->Open(), qPrintable(link->ErrorString()));
    // Counts the request frames received. Past the end of answers, value() gives an empty string,
    // so the line stays silent.
    int request = 0;
    auto reply = [&link](const QString& request, const QString& answer) {
        if (answer.startsWith("value "))
            link->Write((":" + request.mid(1, 4) + "02" + answer.mid(6) + "AB\r\n").toLatin1());
        else if (answer == "echo")
            link->Write((":" + request.mid(1, 12) + "AB\r\n").toLatin1());
        else if (answer.startsWith("raw "))
            link->Write(answer.mid(4).toLatin1() + "\r\n");
    };
    connect(link.get(), &TPtyLink::LineReceived, this, [&](const QByteArray& line) {
        const QString frame = QString::fromLatin1(line);
        QString answer = answers.value(request++);
        if (answer == "gone") {
            // The link is destroyed on the next event-loop turn, not inside its own LineReceived
            // handler, so the sender is not deleted while it is still emitting.
            QTimer::singleShot(0, this, [&link] { link.reset(); });
            return;
        }
        int times = 1;
        // "twice" is stripped before "late", so "twice late 650 value X" works but "late" followed
        // by "twice" would not.
        if (answer.startsWith("twice ")) {
            times = 2;
            answer = answer.mid(6);
        }
        int delay = 0;
        if (answer.startsWith("late ")) {
            // For "late 650 value 007B", section 1 gives 650 and section 2 onward gives "value
            // 007B".
            delay = answer.section(' ', 1, 1).toInt();
            answer = answer.section(' ', 2);
        }
        // The frame, answer and count are copied in by value, because the handler's locals are
        // gone when the timer fires.
        QTimer::singleShot(delay, this, [reply, frame, answer, times] {
            for (int i = 0; i < times; ++i)
                reply(frame, answer);
        });
    });

    QProcess cli;
    const QStringList args = QStringList{items[0], "--port", link->SlavePath(), "--map", "K2040"} +
                             items.mid(1) + QStringList{"--config-dir", FConfig.path()};
    cli.start(QStringLiteral(ORVAN_CLI_PATH), args);
    // QTRY keeps running the event loop while it polls, so the pty signals and timers above are
    // served. A blocking waitForFinished would not serve them.
    QTRY_COMPARE_WITH_TIMEOUT(cli.state(), QProcess::NotRunning, 15000);
    QCOMPARE(QString::fromUtf8(cli.readAllStandardOutput()), out);
    QCOMPARE(cli.exitCode(), exitCode);
    const QString stderrText = QString::fromUtf8(cli.readAllStandardError());
    if (err.isEmpty())
        QCOMPARE(stderrText, QString());
    else
        QVERIFY2(stderrText.contains(err) && stderrText.count(QLatin1Char(10)) == 1, qPrintable(stderrText));
}

void TestCliSerial::textLongerThanItsRegisterIsRefused()
{
    // Ten characters are more than the Serial register holds, so the value is refused before
    // anything is sent.
    const TRun run = Cli({"write", "--port", FPort, "--map", "K2040", "Serial=ABCDEFGHIJ"});
    QCOMPARE(run.exitCode, 1);
    QCOMPARE(run.out, QString());
    QVERIFY2(run.err.contains("at most 8 characters"), qPrintable(run.err));
}

void TestCliSerial::unusableSettingsAreSaidOnce()
{
    {
        QFile ini(FConfig.filePath("ComPort.ini"));
        QVERIFY(ini.open(QIODevice::WriteOnly));
        // These bytes are not readable text. The CLI must say so once and still run with the
        // --port given.
        ini.write(QByteArray("\xFF\xFE[\0C\0o\0m\0", 10));
    }
    TRun run = Cli({"read", "--port", FPort, "--map", "K2040", "Version"});
    QCOMPARE(run.out, QStringLiteral("Version\t007B\t123\t1.23\n"));
    QCOMPARE(run.err.count('\n'), 1);
    QVERIFY2(run.err.startsWith("orvan-cli: ") && run.err.contains("not a text file"), qPrintable(run.err));

    QFile::remove(FConfig.filePath("ComPort.ini"));
    // A newline inside the port name is refused as control characters. The item is not sent and
    // the exit code is 1.
    run = Cli({"read", "--port", "/dev/tty\nS1", "--map", "K2040", "Version"});
    QCOMPARE(run.exitCode, 1);
    QCOMPARE(run.out, QStringLiteral("Version\tNOT SENT\n"));
    QVERIFY2(run.err.contains("control characters") && run.err.count('\n') == 1, qPrintable(run.err));
}

QTEST_GUILESS_MAIN(TestCliSerial)
#include "tst_CliSerial.moc"
