// orvan-cli protocol against simulated instruments: it reads what the window reads before it prints, in the
// window's order, renders the page, and writes the data file that `orvan-cli report` renders the same page
// from. A read that fails never becomes a value.
#include "tests/cli/CliInstrument.h"

#include "autosampler/core/SettingsTables.h"
#include "comm/RegisterTransaction.h"
#include "modbus/DeviceData.h"
#include "modbus/Modbus.h"
#include "panels/core/K6040ProtocolCollection.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {

struct TRun
{
    int exitCode = -1;
    QString out;
    QString err;
};

// What `--kind` reads: the map and the window's reads.
QStringList WindowRequests(const QString& kind)
{
    // The K7290 instrument uses the K7180 register map.
    const QString mapName = kind == QLatin1String("K7290") ? QStringLiteral("K7180") : kind;
    const std::unique_ptr<TModbus> map = CreateRegisterMap(mapName);
    // The identity fields are read by default. The detector and the autosampler instead use their
    // own protocol lists.
    QStringList fields = IdentityFields();
    if (kind == QLatin1String("K6040"))
        fields = TK6040ProtocolCollection::Fields();
    else if (kind == QLatin1String("K7290"))
        fields = ReadAllFields();
    QStringList frames;
    for (const QString& field : fields)
        frames << MakeRegisterTransaction(*map, mbaRead, field).Item->TxBuffer;
    return frames;
}

QString PdfText(const QString& pdf)
{
    QProcess process;
    // -layout keeps the page's columns, and "-" sends the text to stdout. If the process fails or
    // times out, the result is whatever was read, possibly empty.
    process.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    process.waitForFinished(30000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

bool HavePdfText()
{
    return !QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty();
}

} // namespace

class TestCliProtocolRun : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void pageAndDataFile_data();
    void pageAndDataFile();
    void failedReadsAreNoValues();
    void failedDetectorReadsAreNoValues();
    void usage_data();
    void usage();

private:
    // `args` after the command; commands that talk to an instrument take the test's settings folder.
    TRun Cli(const QStringList& args);

    // Serves both as the CLI's settings folder and as the output folder for the PDFs and data
    // files.
    QTemporaryDir FDir;
};

TRun TestCliProtocolRun::Cli(const QStringList& args)
{
    QProcess cli;
    // `report` only renders from a data file, so it gets no --config-dir; every other command
    // does.
    const bool line = args.value(0) != QLatin1String("report");
    cli.start(QStringLiteral(ORVAN_CLI_PATH),
              args + (line ? QStringList{"--config-dir", FDir.path()} : QStringList{}));
    // The instrument answers from this process's event loop.
    if (!QTest::qWaitFor([&cli] { return cli.state() == QProcess::NotRunning; }, 30000))
        return {};
    return {cli.exitCode(), QString::fromUtf8(cli.readAllStandardOutput()),
            QString::fromUtf8(cli.readAllStandardError())};
}

void TestCliProtocolRun::pageAndDataFile_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QStringList>("texts"); // on the page

    QTest::newRow("pump") << "K2040"
                          << QStringList{"INSTRUMENT TEST PROTOCOL", "SIM02040", "1.23", "TEST CONFIRMATION"};
    QTest::newRow("detector") << "K6040" << QStringList{"SIM06040", "DAC OFFSET PARAMETERS", "12.5 msec.",
                                                        "[0x007D]", "D2-LAMP DATA",          "SPECTRUM SCAN"};
    QTest::newRow("autosampler") << "K7290"
                                 << QStringList{"SIM07290", "SYSTEM SETTINGS", "MOTOR SPEED", "VIAL RACK-1",
                                                "2200 step/s"};
}

void TestCliProtocolRun::pageAndDataFile()
{
    QFETCH(QString, kind);
    QFETCH(QStringList, texts);
    TCliInstrument instrument(kind);
    QVERIFY(instrument.Start());
    // A preset gives values whose rendering can be checked on the page: 125 is expected to appear
    // as "12.5 msec." and as "[0x007D]", and 12291 as "2200 step/s".
    if (kind == QLatin1String("K6040"))
        instrument.Simulator().Bank().Set(QStringLiteral("u16_Integration_Time"), 125);
    if (kind == QLatin1String("K7290"))
        instrument.Simulator().Bank().Set(QStringLiteral("u16_Speed_Motor_X"), 12291);

    const QString pdf = FDir.filePath(kind + QStringLiteral(".pdf"));
    const QString data = FDir.filePath(kind + QStringLiteral(".json"));
    const TRun run =
        Cli({"protocol", "--port", instrument.Port(), "--kind", kind, "--pdf", pdf, "--data-out", data});
    QCOMPARE(run.err, QString());
    QCOMPARE(run.exitCode, 0);
    // The window's reads, one per register, in its order; nothing else.
    QCOMPARE(instrument.Requests, WindowRequests(kind));

    QFile file(data);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QJsonObject root = QJsonDocument::fromJson(file.readAll()).object();
    // The data file must carry the serial the simulator actually holds, not a default.
    QCOMPARE(root.value("identity").toObject().value("Serial").toString(),
             instrument.Simulator().Bank().GetString(QStringLiteral("Serial")));

    const QString again = FDir.filePath(kind + QStringLiteral("-again.pdf"));
    // Rendered from the data file alone. The instrument is not involved, but it is still running.
    const TRun report = Cli({"report", "--kind", kind, "--data", data, "--pdf", again});
    // Printing starts no scan: the report names the detector's empty scan as not read, as the window does.
    QCOMPARE(
        report.err,
        kind == QLatin1String("K6040")
            ? QStringLiteral(
                  "orvan-cli: 1 value on this protocol was not read from the instrument: Spectrum Scan\n")
            : QString());
    QCOMPARE(report.exitCode, 0);
    // The skip comes after the CLI checks, so those still run on machines without pdftotext.
    if (!HavePdfText())
        QSKIP("pdftotext (Debian package poppler-utils) is needed to read the text back from the PDF");
    const QString page = PdfText(pdf);
    for (const QString& text : texts)
        QVERIFY2(page.contains(text), qPrintable(text));
    // The page rendered from the data file must read exactly like the page printed straight after
    // reading the instrument.
    QCOMPARE(PdfText(again), page);
}

void TestCliProtocolRun::failedReadsAreNoValues()
{
    TCliInstrument instrument(QStringLiteral("K2040"));
    QVERIFY(instrument.Start());
    // The identity texts are 10 registers long, the serial number 4: only the four texts are refused.
    instrument.LongestRead = 9;
    const QString pdf = FDir.filePath(QStringLiteral("missing.pdf"));
    const QString data = FDir.filePath(QStringLiteral("missing.json"));
    TRun run =
        Cli({"protocol", "--port", instrument.Port(), "--kind", "K2040", "--pdf", pdf, "--data-out", data});
    // Without --allow-missing, a failed read stops the run: exit code 1, each refused field named
    // on stderr, and neither a PDF nor a data file written.
    QCOMPARE(run.exitCode, 1);
    QCOMPARE(run.err.count(QStringLiteral("orvan-cli: not read: ")), 4);
    QVERIFY2(run.err.contains("not read: ManufacturerDeviceID: refused: exception 02"), qPrintable(run.err));
    QVERIFY(!QFile::exists(pdf));
    QVERIFY(!QFile::exists(data));

    // With --allow-missing the run succeeds and writes both files, but it reports the same four
    // unread fields.
    run = Cli({"protocol", "--port", instrument.Port(), "--kind", "K2040", "--pdf", pdf, "--data-out", data,
               "--allow-missing"});
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.err.count(QStringLiteral("orvan-cli: not read: ")), 4);
    QFile file(data);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QJsonObject identity =
        QJsonDocument::fromJson(file.readAll()).object().value("identity").toObject();
    // Only the four fields that were read appear in the identity object. A refused field is left
    // out rather than stored as an empty value.
    QCOMPARE(identity.keys(), (QStringList{"DeviceClass", "Options", "Serial", "Version"}));
    if (!HavePdfText())
        QSKIP("pdftotext (Debian package poppler-utils) is needed to read the text back from the PDF");
    const QString page = PdfText(pdf);
    QVERIFY(page.contains("SIM02040"));
    // The page carries the serial that was read, and "ORVAN" must not appear on it.
    QVERIFY(!page.contains("ORVAN"));
}

void TestCliProtocolRun::failedDetectorReadsAreNoValues()
{
    TCliInstrument instrument(QStringLiteral("K6040"));
    QVERIFY(instrument.Start());
    // u16_FilterWL (holding 248) and u32_Runtime_D2 (input 1490).
    instrument.RefuseReadsAt = {248, 1490};
    const QString pdf = FDir.filePath(QStringLiteral("detector-missing.pdf"));
    const QString data = FDir.filePath(QStringLiteral("detector-missing.json"));
    const TRun run = Cli({"protocol", "--port", instrument.Port(), "--kind", "K6040", "--pdf", pdf,
                          "--data-out", data, "--allow-missing"});
    QCOMPARE(run.exitCode, 0);
    // Exactly these two lines. The other detector reads succeed, so nothing else is reported.
    QCOMPARE(run.err,
             QStringLiteral("orvan-cli: not read: u16_FilterWL: refused: exception 02, illegal data address\n"
                            "orvan-cli: not read: u32_Runtime_D2: refused: exception 02, illegal data "
                            "address\n"));
    QFile file(data);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QJsonObject detector =
        QJsonDocument::fromJson(file.readAll()).object().value("detector").toObject();
    QVERIFY(!detector.contains("u16_FilterWL"));
    QVERIFY(!detector.contains("u32_Runtime_D2"));
    // A refused field is absent from the converted values and from the raw values alike.
    QVERIFY(!detector.value("raw").toObject().contains("u16_FilterWL"));
    // A register that was read still carries its converted text.
    QCOMPARE(detector.value("u16_Integration_Time").toString(), QStringLiteral("12.5"));
    if (!HavePdfText())
        QSKIP("pdftotext (Debian package poppler-utils) is needed to read the text back from the PDF");
    const QString page = PdfText(pdf);
    // Neither " nm" nor " h " may appear anywhere on the page.
    QVERIFY(!page.contains(" nm"));
    QVERIFY(!page.contains(" h "));
}

void TestCliProtocolRun::usage_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("exitCode");
    QTest::newRow("help") << QStringList{"protocol", "--help"} << 0;
    QTest::newRow("no kind") << QStringList{"protocol", "--pdf", "x.pdf"} << 2;
    QTest::newRow("unknown kind") << QStringList{"protocol", "--kind", "K3370", "--pdf", "x.pdf"} << 2;
    QTest::newRow("no pdf") << QStringList{"protocol", "--kind", "K2040"} << 2;
    // An unreachable port is a failure at run time, exit code 1, not a usage error with code 2.
    QTest::newRow("no port") << QStringList{"protocol", "--port", "/dev/does-not-exist", "--kind", "K2040",
                                            "--pdf",    "x.pdf"}
                             << 1;
}

void TestCliProtocolRun::usage()
{
    QFETCH(QStringList, args);
    QFETCH(int, exitCode);
    const TRun run = Cli(args);
    QCOMPARE(run.exitCode, exitCode);
    // Help goes to stdout and lists --allow-missing. Every error goes to stderr, prefixed with
    // "orvan-cli: ".
    if (exitCode == 0)
        QVERIFY(run.out.contains("--allow-missing"));
    else
        QVERIFY(run.err.startsWith("orvan-cli: "));
}

QTEST_GUILESS_MAIN(TestCliProtocolRun)
#include "tst_CliProtocolRun.moc"
