// orvan-cli read / write against orvan-sim on a pseudo-terminal, both as separate processes.
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

namespace {
struct TRun {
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

private:
    void StartSim(const QStringList& extra = {});
    TRun Cli(const QStringList& args);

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
    if (FSim.state() != QProcess::NotRunning) {
        FSim.terminate();
        FSim.waitForFinished(3000);
    }
    FSim.start(QStringLiteral(ORVAN_SIM_PATH), QStringList{"--instrument", "K2040"} + extra);
    QVERIFY(FSim.waitForReadyRead(5000));
    FPort = QString::fromUtf8(FSim.readLine()).trimmed();
    QVERIFY(FPort.startsWith("/dev/pts/"));
}

TRun TestCliSerial::Cli(const QStringList& args)
{
    QProcess cli;
    cli.start(QStringLiteral(ORVAN_CLI_PATH), args + QStringList{"--config-dir", FConfig.path()});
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
    QCOMPARE(run.out, QStringLiteral("ManufacturerDeviceID\t4B32303430000000000000000000000000000000\tK2040\n"
                                     "DeviceClass\t0001\t\n"
                                     "DeviceRuntimeCounter\t00000000\t\n"));
}

void TestCliSerial::writeNeedsTheUnlock()
{
    TRun run = Cli({"write", "--port", FPort, "--map", "K2040", "Serial=00012"});
    QCOMPARE(run.out, QStringLiteral("Serial\tEXCEPTION 03\n"));
    QCOMPARE(run.exitCode, 1);
    run = Cli({"write", "--port", FPort, "--map", "K2040", "CommonCmdsOwner_Enable_Write=8627", "Serial=00012",
               "CommonCmdsOwner_OrvanDeviceDataSave=0001"});
    QCOMPARE(run.out, QStringLiteral("CommonCmdsOwner_Enable_Write\tOK\nSerial\tOK\nCommonCmdsOwner_OrvanDeviceDataSave\tOK\n"));
    QCOMPARE(run.exitCode, 0);
    run = Cli({"read", "--port", FPort, "--map", "K2040", "Serial"});
    QCOMPARE(run.out, QStringLiteral("Serial\t3030303132000000\t00012\n"));
}

void TestCliSerial::portFromTheSettingsFile()
{
    {
        QSettings ini(FConfig.filePath("ComPort.ini"), QSettings::IniFormat);
        ini.setValue("ComPort1/Port", FPort);
    }
    const TRun run = Cli({"read", "--map", "K2040", "Version"});
    QCOMPARE(run.out, QStringLiteral("Version\t007B\t\n"));
    QCOMPARE(run.exitCode, 0);
}

void TestCliSerial::refusedBeforeAnythingIsSent()
{
    TRun run = Cli({"write", "--port", FPort, "--map", "K2040", "Options=0004", "Pump_Flow=11170"});
    QCOMPARE(run.exitCode, 1);
    QCOMPARE(run.out, QString());
    QVERIFY(run.err.contains("Pump_Flow"));
    run = Cli({"read", "--port", FPort, "--map", "K2040", "Options"});
    QCOMPARE(run.out, QStringLiteral("Options\t0004\t\n")); // the write before it was not sent either
    // A row longer than one answer can carry is refused with the reason, nothing is sent.
    run = Cli({"read", "--port", FPort, "--map", "K6040", "Version", "u32_Scan_Data_2"});
    QCOMPARE(run.exitCode, 1);
    QCOMPARE(run.out, QString());
    QVERIFY(run.err.contains("u32_Scan_Data_2 holds 204 registers; one read carries at most 125"));
    run = Cli({"read", "--port", FPort, "--map", "K9", "Options"});
    QCOMPARE(run.exitCode, 2);
    run = Cli({"read", "--port", "/dev/does-not-exist", "--map", "K2040", "Options"});
    QCOMPARE(run.exitCode, 1);
    QVERIFY(run.err.contains("does not exist"));
}

void TestCliSerial::silentInstrumentTimesOut()
{
    StartSim({"--silent"});
    const TRun run = Cli({"read", "--port", FPort, "--map", "K2040", "Version", "Options"});
    QCOMPARE(run.out, QStringLiteral("Version\tTIMEOUT\nOptions\tTIMEOUT\n"));
    QCOMPARE(run.exitCode, 1);
}

QTEST_GUILESS_MAIN(TestCliSerial)
#include "tst_CliSerial.moc"
