// orvan-cli registers / frame / parse, run as a separate process the way scripts use it.
#include <QProcess>
#include <QTest>

namespace {
struct TRun
{
    int exitCode = -1;
    QString out;
    QString err;
};

// Runs orvan-cli without --config-dir. The commands tested in this file only build, parse or list
// frames and registers, and need no instrument.
TRun RunCli(const QStringList& args)
{
    QProcess process;
    process.start(QStringLiteral(ORVAN_CLI_PATH), args);
    // After 10 s the default TRun is returned, with exit code -1, which fails every exitCode
    // comparison.
    if (!process.waitForFinished(10000))
        return {};
    return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}
} // namespace

class TestCliProtocol : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void frames_data();
    void frames();
    void registersListing();
    void parse();
    void usage_data();
    void usage();
};

void TestCliProtocol::frames_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("out");
    QTest::newRow("read") << QStringList{"frame", "K2040", "read", "ManufacturerDeviceID"} << 0
                          << ":0F030000000A??\n";
    // The same register name gives a different address on the K5530 map (0032 instead of 0000), so
    // each map carries its own addresses.
    QTest::newRow("degasser read") << QStringList{"frame", "K5530", "read", "ManufacturerDeviceID"} << 0
                                   << ":0F030032000A??\n";
    // The four-character text is padded with zero bytes to four registers: register count 0004 and
    // byte count 08.
    QTest::newRow("string write") << QStringList{"frame", "K2040", "write", "Serial", "AB12"} << 0
                                  << ":0F1000280004084142313200000000??\n";
    // The value 00011170 goes out as words 1170 then 0001, low word first. tst_CliReadValues
    // expects the same order when it reads.
    QTest::newRow("32-bit write") << QStringList{"frame", "K7180", "write", "u32_MaxMotor_Syringe",
                                                 "00011170"}
                                  << 0 << ":0F1000E500020411700001??\n";
    // Error rows expect exit code 1 and empty stdout. frames then checks that stderr holds exactly
    // one line.
    QTest::newRow("unknown name") << QStringList{"frame", "K2040", "read", "Nope"} << 1 << "";
    QTest::newRow("input register") << QStringList{"frame", "K2040", "write", "DeviceRuntimeCounter",
                                                   "00000001"}
                                    << 1 << "";
    QTest::newRow("does not fit") << QStringList{"frame", "K2040", "write", "Options", "11170"} << 1 << "";
}

void TestCliProtocol::frames()
{
    QFETCH(QStringList, args);
    QFETCH(int, exitCode);
    QFETCH(QString, out);
    const TRun run = RunCli(args);
    QCOMPARE(run.exitCode, exitCode);
    QCOMPARE(run.out, out);
    if (exitCode != 0) {
        QVERIFY(!run.err.isEmpty());
        QCOMPARE(run.err.count(QLatin1Char('\n')), 1);
    }
}

void TestCliProtocol::registersListing()
{
    const TRun sampler = RunCli({"registers", "K7180"});
    QCOMPARE(sampler.exitCode, 0);
    const QStringList lines = sampler.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // One line per register of the K7180 map. Each line is tab-separated into six columns: name,
    // two numbers, register type, data type and caption.
    QCOMPARE(lines.size(), 199);
    QCOMPARE(lines.first(),
             QString::fromUtf8(
                 "ManufacturerDeviceID\t20\tmbrtHolding\tmbdtString\t0\tManufacturer´s Device ID string"));
    QVERIFY(
        lines.contains("K7180CmdsOwner_MoveXYAxis\t2\tmbrtHolding\tmbdt16Bit\t455\tMove x/y-axis together "));
    QVERIFY(lines.contains("STATUS_REGS\t22\tmbrtInput\tmbdtBlock\t100\tTotal Status Register Block"));

    const TRun degasser = RunCli({"registers", "K5530"});
    QCOMPARE(degasser.out.count(QLatin1Char('\n')), 23);
    // The K5530 listing prints this exact line twice. The count pins that down, along with the
    // listing's total of 23 lines.
    QCOMPARE(degasser.out.count(
                 QStringLiteral("u32_Device_ErrorSub\t4\tmbrtInput\tmbdt32Bit\t2\tSub error code\n")),
             2);
}

void TestCliProtocol::parse()
{
    // With --32bit, the received words 1170 0001 are printed as Data=00011170, high word first.
    // Address and NumRegs stay empty because a read answer carries neither.
    const TRun answer = RunCli({"parse", "read", "rx", "--32bit", "0F03041170000168"});
    QCOMPARE(answer.exitCode, 0);
    QCOMPARE(answer.out, QStringLiteral("SlaveAddr=0F\nCommand=03\nAddress=\nNumRegs=\nNumbytes=04\n"
                                        "Data=00011170\nDataAsString=p\nLRC=68\n"));
    const TRun request = RunCli({"parse", "write", "tx", ":0F06002E000F??"});
    // DataAsString holds the data bytes as characters, control characters included, so the
    // expected text is built with QChar(0) and QChar(0x0F).
    QCOMPARE(request.out, QStringLiteral("SlaveAddr=0F\nCommand=06\nAddress=002E\nNumRegs=\nNumbytes=\n"
                                         "Data=000F\nDataAsString=") +
                              QChar(0) + QChar(0x0F) + QStringLiteral("\nLRC=??\n"));
}

void TestCliProtocol::usage_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("exitCode");
    QTest::newRow("no command") << QStringList{} << 2;
    QTest::newRow("unknown command") << QStringList{"fly"} << 2;
    QTest::newRow("unknown map") << QStringList{"registers", "K9999"} << 2;
    QTest::newRow("frame without name") << QStringList{"frame", "K2040", "read"} << 2;
    QTest::newRow("parse without side") << QStringList{"parse", "read", "0F03"} << 2;
    QTest::newRow("help") << QStringList{"--help"} << 0;
    QTest::newRow("frame help") << QStringList{"frame", "--help"} << 0;
    QTest::newRow("parse help") << QStringList{"parse", "--help"} << 0;
    QTest::newRow("registers help") << QStringList{"registers", "--help"} << 0;
}

void TestCliProtocol::usage()
{
    QFETCH(QStringList, args);
    QFETCH(int, exitCode);
    const TRun run = RunCli(args);
    QCOMPARE(run.exitCode, exitCode);
    // A help request exits 0 and prints on stdout; a usage error exits 2 and prints on stderr.
    // Either way the stream must not be empty.
    QVERIFY(!(exitCode == 0 ? run.out : run.err).isEmpty());
}

QTEST_GUILESS_MAIN(TestCliProtocol)
#include "tst_CliProtocol.moc"
