// orvan-cli report, run as a separate process the way scripts use it.
#include "PdfWords.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {

using namespace ReportTestKit;

// Outcome of one CLI run. An exitCode of -1 means the process did not finish within the wait, or
// it did not exit normally. A default TRun therefore reads as "no result", with both streams
// empty.
struct TRun
{
    int exitCode = -1;
    QString out;
    QString err;
};

// Runs the CLI with the "report" subcommand in front of the given arguments, waiting up to 30
// seconds. On timeout it returns a default TRun (exit code -1, empty streams). A crash also gives
// -1, so it cannot pass for a real exit code such as 0, 1 or 2. Both streams are read only after
// the process has finished and are decoded as UTF-8.
TRun RunCli(const QStringList& args)
{
    QProcess process;
    process.start(QStringLiteral(ORVAN_CLI_PATH), QStringList{QStringLiteral("report")} + args);
    if (!process.waitForFinished(30000))
        return {};
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}

// Data file with "simulated" false and only the identity object. None of the kind-specific records
// are present, so every detector or autosampler value counts as unread. init writes this as the
// default data, and several failure rows reuse it.
const QByteArray Identity = R"({
    "simulated": false,
    "identity": {
        "ManufacturerDeviceID": "PUMP-2040", "ManufacturerID": "ORVAN", "OEMDeviceID": "OEM-P1",
        "OEMID": "ACME", "Serial": "00012", "DeviceClass": "0021", "Version": "1.23", "Options": "0003"
    }
})";

// Returns true only if the file opens and every byte is written. A short write counts as a
// failure, just like a failed open.
bool WriteFile(const QString& path, const QByteArray& contents)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(contents) == contents.size();
}

// An empty array comes back when the file cannot be opened, so a missing file and an empty file
// look the same to callers.
QByteArray ReadFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Every field of the detector's and the autosampler's records, as read from a well instrument.
QJsonObject FullRecords()
{
    // Starts from the full identity with "simulated" false, so only the kind records below are
    // added on top.
    QJsonObject root = QJsonDocument::fromJson(Identity).object();
    // Every detector field gets the text "12". The failure rows show that detector fields are
    // checked as numbers in the range 0 to 65535.
    QJsonObject detector;
    for (const char* field :
         {"u16_DAC_Offset_Zero_1", "u16_DAC_Offset_Span_1", "u16_DAC_Offset_Zero_2", "u16_DAC_Offset_Span_2",
          "u16_Integration_Time", "u16_FilterWL", "u32_Runtime_D2", "u32_Ignitions_D2", "u32_Energy_D2"})
        detector.insert(QLatin1String(field), QStringLiteral("12"));
    root.insert(QStringLiteral("detector"), detector);
    // 612 identical points are shared by RefData and SignalData. Dropping SignalData alone makes
    // the whole "Spectrum Scan" count as unread.
    const QJsonArray points = QJsonArray::fromStringList(QStringList(612, QStringLiteral("00001F40")));
    root.insert(QStringLiteral("scan"), QJsonObject{{"RefData", points}, {"SignalData", points}});

    QJsonObject system;
    for (const char* field :
         {"u32_VialSensorDepth", "u16_AirSegment", "u16_Liquid_WaitTime", "u16_TransferSegment",
          "u16_ExtraVolume", "u16_ImpulseLength", "u16_SampleLoop", "u16_VialSensor", "u16_SendInject",
          "u16_SyringeType", "u16_AvailRackNum", "u16_SampleTemp"})
        system.insert(QLatin1String(field), QStringLiteral("0001"));
    // Three settings times seven motors gives 21 keys, for example "u16_Speed_Motor_X".
    QJsonObject motors;
    for (const char* setting : {"Acc", "Speed", "StepMode"}) {
        for (const char* motor : {"X", "Y", "S", "NA", "NI", "VS", "VI"})
            motors.insert(QStringLiteral("u16_%1_Motor_%2").arg(QLatin1String(setting), QLatin1String(motor)),
                          QStringLiteral("0001"));
    }
    // Builds one record by replacing "%" in each field name with the prefix. For example, with
    // prefix "IPort", "u16_%_PosX" becomes "u16_IPort_PosX". Names without "%" stay as written.
    const auto record = [](const char* prefix, std::initializer_list<const char*> fields) {
        QJsonObject object;
        for (const char* field : fields)
            object.insert(QString::fromLatin1(field).replace(QLatin1String("%"), QLatin1String(prefix)),
                          QStringLiteral("0001"));
        return object;
    };
    const auto port = [&](const char* prefix) {
        return record(prefix, {"u32_%_Depth_NI", "u32_%_Depth_NA", "u16_%_PosX", "u16_%_PosY"});
    };
    // The rack field names contain no "%", so the empty prefix leaves them unchanged. Both racks
    // get this same record.
    const QJsonObject rack = record("", {"u32_Depth_NI", "u32_Depth_NA", "u16_Start_X", "u16_Start_Y",
                                         "u16_End_X", "u16_End_Y", "u16_NumX", "u16_NumY"});
    // K7180_Data_VarPos reuses the IPort-prefixed field names from port("IPort").
    root.insert(QStringLiteral("autosampler"), QJsonObject{{"K7180_Data_SystemSettings", system},
                                                           {"K7180_Data_MotorSettings", motors},
                                                           {"K7180_Data_PosIPort", port("IPort")},
                                                           {"K7180_Data_PosWPort", port("WPort")},
                                                           {"K7180_Data_VarPos", port("IPort")},
                                                           {"K7180_Data_Rack1", rack},
                                                           {"K7180_Data_Rack2", rack}});
    return root;
}

// Counts page objects by matching "/Type /Page", with or without whitespace in between. The
// negative lookahead skips "/Type /Pages", the page tree root. Latin-1 decoding maps each byte to
// one character, so binary stream bytes cannot break the decode.
int PageCount(const QByteArray& pdf)
{
    static const QRegularExpression page(QStringLiteral(R"(/Type\s*/Page(?!s))"));
    return int(QString::fromLatin1(pdf).count(page));
}

} // namespace

// Each test function, and each data row, runs against a fresh temporary folder that init creates.
class TestReportCli : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void onePagePerKind_data();
    void onePagePerKind();
    void unreadValuesOnStderr_data();
    void unreadValuesOnStderr();
    void textAtDesignedPositions();
    void simulatedMark();
    void failures_data();
    void failures();
    void usage_data();
    void usage();
    void namesStayOneLine_data();
    void namesStayOneLine();

private:
    // Replacing the pointer in init destroys the previous QTemporaryDir, which by default removes
    // that folder.
    std::unique_ptr<QTemporaryDir> FDir;
    // Path of pump.json inside FDir. It starts out holding Identity; some tests overwrite it with
    // their own data.
    QString FData;
};

void TestReportCli::init()
{
    // QTest calls init before every test function and before every data row. Each row therefore
    // starts with exactly one file, pump.json.
    FDir = std::make_unique<QTemporaryDir>();
    QVERIFY(FDir->isValid());
    FData = FDir->filePath(QStringLiteral("pump.json"));
    QVERIFY(WriteFile(FData, Identity));
}

void TestReportCli::onePagePerKind_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("unread"); // the identity alone: the kind's own values were never read
    // The pump row expects an empty stderr because the identity alone gives nothing to report for
    // K2040.
    QTest::newRow("pump") << "K2040" << 0;
    QTest::newRow("autosampler") << "K7290" << 59;
    QTest::newRow("detector") << "K6040" << 10;
}

void TestReportCli::onePagePerKind()
{
    QFETCH(QString, kind);
    QFETCH(int, unread);
    const QString pdf = FDir->filePath(QStringLiteral("out.pdf"));
    const TRun run = RunCli({"--kind", kind, "--data", FData, "--pdf", pdf});
    QCOMPARE(run.exitCode, 0);
    // A count of zero means stderr must be completely empty. Otherwise only the start of the
    // message is fixed, since the list of names varies.
    if (unread == 0) {
        QCOMPARE(run.err, QString());
    } else {
        QVERIFY2(
            run.err.startsWith(
                QStringLiteral("orvan-cli: %1 values on this protocol were not read from the instrument: ")
                    .arg(unread)),
            qPrintable(run.err));
        // Exactly one newline, so the whole list of unread names sits on a single line.
        QCOMPARE(run.err.count(QLatin1Char('\n')), 1);
    }
    QCOMPARE(run.out, QString());
    const QByteArray contents = ReadFile(pdf);
    QVERIFY(contents.startsWith("%PDF-"));
    QVERIFY(contents.trimmed().endsWith("%%EOF"));
    // The protocol for each kind fits exactly one page.
    QCOMPARE(PageCount(contents), 1);
    // A4 in points.
    static const QRegularExpression a4(QStringLiteral(R"(/MediaBox \[0 0 595(\.\d+)? 84[12](\.\d+)?\])"));
    // Width 595 and height 841 or 842, each with an optional fraction, so both 841.89 and a
    // rounded 842 pass. In the folder count that follows, 2 stands for pump.json and out.pdf.
    QVERIFY(QString::fromLatin1(contents).contains(a4));
    // Nothing besides the PDF is left in the folder.
    QCOMPARE(QDir(FDir->path()).entryList(QDir::Files).size(), 2);
}

void TestReportCli::unreadValuesOnStderr_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QString>("unread"); // empty: nothing on stderr

    // Every record filled in, so each kind reads all its values. The rows below remove or blank
    // one field at a time.
    const QJsonObject full = FullRecords();
    // Copies the full records and edits one top-level object. If no value is given, the key is
    // removed; any other value (null, an empty string) replaces it. The result is returned as JSON
    // text.
    const auto without = [&](const QString& object, const QString& key, const QJsonValue& value = {}) {
        QJsonObject root = full;
        QJsonObject inner = root.value(object).toObject();
        if (value.isUndefined())
            inner.remove(key);
        else
            inner.insert(key, value);
        root.insert(object, inner);
        return QJsonDocument(root).toJson();
    };
    const QByteArray all = QJsonDocument(full).toJson();
    // Row names come out as "K2040, all read" and so on. An empty expectation means stderr must
    // stay empty.
    for (const char* kind : {"K2040", "K6040", "K7290"})
        QTest::addRow("%s, all read", kind) << kind << all << QString();

    // A single name switches the message to the singular "1 value ... was".
    QTest::newRow("pump, serial") << "K2040" << without("identity", "Serial")
                                  << "1 value on this protocol was not read from the instrument: Serial";
    // A null value counts as unread, just like a missing key.
    QTest::newRow("pump, device class")
        << "K2040" << without("identity", "DeviceClass", QJsonValue::Null)
        << "1 value on this protocol was not read from the instrument: DeviceClass";
    // All ten detector names appear, in the fixed order of the detector fields. The scan counts as
    // one value, "Spectrum Scan", however many points it has.
    QTest::newRow("detector, identity only")
        << "K6040" << Identity
        << "10 values on this protocol were not read from the instrument: Offset-0 (Channel-1), Offset-Span "
           "(Channel-1), Offset-0 (Channel-2), Offset-Span (Channel-2), Integration Time, Cut-Off Filter "
           "Wavelength, D2-Lamp Runtime, D2-Lamp Ignitions, D2-Lamp Energy, Spectrum Scan";
    // An empty string counts as unread, just like null or a missing key.
    QTest::newRow("detector, integration time empty")
        << "K6040" << without("detector", "u16_Integration_Time", QString())
        << "1 value on this protocol was not read from the instrument: Integration Time";
    QTest::newRow("detector, scan without signal")
        << "K6040" << without("scan", "SignalData")
        << "1 value on this protocol was not read from the instrument: Spectrum Scan";
    // Rack2 keeps only NumX (set) and NumY (empty). Its eight rack fields minus NumX leave 7
    // names; NumY is listed because it is empty.
    QJsonObject partial = full;
    QJsonObject records = partial.value(QLatin1String("autosampler")).toObject();
    records.insert(QStringLiteral("K7180_Data_Rack2"), QJsonObject{{"u16_NumX", "000C"}, {"u16_NumY", ""}});
    partial.insert(QStringLiteral("autosampler"), records);
    QTest::newRow("autosampler, rack 2 partly")
        << "K7290" << QJsonDocument(partial).toJson()
        << "7 values on this protocol were not read from the instrument: I-Needle (Vial Rack-2), A-Needle "
           "(Vial "
           "Rack-2), Start-X (Vial Rack-2), Start-Y (Vial Rack-2), End-X (Vial Rack-2), End-Y (Vial Rack-2), "
           "Num-Y (Vial Rack-2)";
}

// The protocol is written all the same (exit status 0); stderr names what was not read, in one line.
void TestReportCli::unreadValuesOnStderr()
{
    QFETCH(QString, kind);
    QFETCH(QByteArray, data);
    QFETCH(QString, unread);
    // Overwrites pump.json with this row's data.
    QVERIFY(WriteFile(FData, data));
    const QString pdf = FDir->filePath(QStringLiteral("out.pdf"));
    const TRun run = RunCli({"--kind", kind, "--data", FData, "--pdf", pdf});
    QCOMPARE(run.exitCode, 0);
    // The exact stderr: nothing at all, or the "orvan-cli: " prefix, the message and one trailing
    // newline.
    QCOMPARE(run.err,
             unread.isEmpty() ? QString() : QStringLiteral("orvan-cli: ") + unread + QLatin1Char('\n'));
    QCOMPARE(run.out, QString());
    QVERIFY(ReadFile(pdf).startsWith("%PDF-"));
}

void TestReportCli::textAtDesignedPositions()
{
    // Skips rather than fails when pdftotext is absent, because reading words back from the PDF
    // depends on it.
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        QSKIP("pdftotext (Debian package poppler-utils) is needed to read the text back from the PDF");
    const QString pdf = FDir->filePath(QStringLiteral("pump.pdf"));
    QCOMPARE(RunCli({"--kind", "K2040", "--data", FData, "--pdf", pdf}).exitCode, 0);
    // Words comes from PdfWords.h. The expected coordinates below are in whatever units its TWord
    // Left and Top carry.
    const QList<TWord> words = Words(pdf);
    QVERIFY(!words.isEmpty());

    // Label and value columns of the instrument information, the foot, the signature.
    const std::tuple<const char*, int, int> expected[] = {
        {"Manufacturer", 220, 360}, {"ORVAN", 500, 360},    {"PUMP-2040", 500, 410},
        {"DeviceClass:", 220, 560}, {"Serial:", 220, 760},  {"00012", 500, 770},
        {"1.23", 500, 820},         {"Options:", 220, 860}, {"Date:", 250, 2700},
        {"Signature", 1680, 2760},
    };
    // find_if takes the first word with the given text, and its Left and Top must each lie within
    // 1.0 of the expected position.
    for (const auto& [text, x, y] : expected) {
        const auto found = std::find_if(words.begin(), words.end(),
                                        [&](const TWord& w) { return w.Text == QLatin1String(text); });
        // On failure the missing text is the message. The next check shows the position actually
        // found.
        QVERIFY2(found != words.end(), text);
        QVERIFY2(
            qAbs(found->Left - x) <= 1.0 && qAbs(found->Top - y) <= 1.0,
            qPrintable(
                QStringLiteral("%1 at %2, %3").arg(QLatin1String(text)).arg(found->Left).arg(found->Top)));
    }
    // The title is centred between the logo box and the right edge: (550 + 2000) / 2.
    const auto first =
        std::find_if(words.begin(), words.end(), [](const TWord& w) { return w.Text == "INSTRUMENT"; });
    const auto last =
        std::find_if(words.begin(), words.end(), [](const TWord& w) { return w.Text == "PROTOCOL"; });
    QVERIFY(first != words.end() && last != words.end());
    // 1275 is the centre, (550 + 2000) / 2. A centred two-word title must therefore start right of
    // the logo box and left of that centre.
    QVERIFY(first->Left > 550 && first->Left < 1275);
    // Both title words must share a baseline to within 0.5, so the title stays on one line.
    QVERIFY(qAbs(first->Top - last->Top) < 0.5);
}

void TestReportCli::simulatedMark()
{
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        QSKIP("pdftotext (Debian package poppler-utils) is needed to read the text back from the PDF");
    const QString data = FDir->filePath(QStringLiteral("demo.json"));
    // Only Serial is given. K7290 still exits with 0, because unread values do not stop the
    // protocol.
    QVERIFY(WriteFile(data, R"({"simulated": true, "identity": {"Serial": "00012"}})"));
    const QString pdf = FDir->filePath(QStringLiteral("demo.pdf"));
    QCOMPARE(RunCli({"--kind", "K7290", "--data", data, "--pdf", pdf}).exitCode, 0);
    // Word boxes leave turned text out, the plain text keeps it.
    QProcess process;
    // "-raw" keeps the content stream order, and "-" sends the text to stdout.
    process.start(QStringLiteral("pdftotext"), {QStringLiteral("-raw"), pdf, QStringLiteral("-")});
    QVERIFY(process.waitForFinished(30000));
    // One line must read exactly "SIMULATED".
    QVERIFY(
        QString::fromUtf8(process.readAllStandardOutput()).split(QLatin1Char('\n')).contains("SIMULATED"));
}

void TestReportCli::failures_data()
{
    QTest::addColumn<QByteArray>("data"); // empty: no data file at all
    QTest::addColumn<QString>("pdfName");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("reason");
    // Bad data, unreadable input and unwritable output end with exit code 1. The unknown kind row
    // below ends with 2, like the usage errors.
    QTest::newRow("invalid JSON") << QByteArray(R"({"identity": )") << "out.pdf"
                                  << "K2040" << 1 << "not valid JSON";
    QTest::newRow("wrong field type") << QByteArray(R"({"identity": {"Serial": 12}})") << "out.pdf"
                                      << "K2040" << 1 << "identity.Serial";
    // An empty data column means failures writes no data file, so the CLI cannot read one.
    QTest::newRow("no data file") << QByteArray() << "out.pdf"
                                  << "K2040" << 1 << "cannot read";
    // The "missing" subfolder is never created, so the PDF cannot be written there.
    QTest::newRow("output folder missing") << Identity << "missing/out.pdf"
                                           << "K2040" << 1 << "cannot write";
    QTest::newRow("unknown kind") << Identity << "out.pdf"
                                  << "K3370" << 2 << "unknown kind";
    // Text the protocol's fonts and the instruments' registers cannot carry, or that would print as
    // something else than it says.
    QTest::newRow("CJK") << QByteArray("{\"identity\": {\"OEMID\": \"\xE6\xB1\x9F\"}}") << "out.pdf"
                         << "K2040" << 1 << "identity.OEMID holds U+6C5F";
    QTest::newRow("emoji") << QByteArray("{\"identity\": {\"Serial\": \"12\xF0\x9F\x98\x80\"}}") << "out.pdf"
                           << "K2040" << 1 << "identity.Serial holds U+1F600";
    // A lone surrogate escape in the JSON is refused, and the message names its code point.
    QTest::newRow("lone surrogate") << QByteArray(R"({"identity": {"Serial": "12\ud800"}})") << "out.pdf"
                                    << "K2040" << 1 << "identity.Serial holds U+D800";
    QTest::newRow("right-to-left override")
        << QByteArray(R"({"identity": {"Serial": "\u202E00012"}})") << "out.pdf"
        << "K2040" << 1 << "identity.Serial holds U+202E";
    // A control character is reported as a \x escape, so the message stays on one line.
    QTest::newRow("newline in a value")
        << QByteArray(R"({"identity": {"Serial": "000\n12"}})") << "out.pdf"
        << "K2040" << 1 << "identity.Serial holds the control character \\x0a";
    // Keys are checked too. An unknown key is echoed with its line feed escaped as \x0a.
    QTest::newRow("newline in a key") << QByteArray(R"({"identity": {"Ser\nial": "00012"}})") << "out.pdf"
                                      << "K2040" << 1 << "unknown key \"Ser\\x0aial\"";
    // The autosampler's register texts: hex digits, no more than the register holds.
    QTest::newRow("autosampler value not hex")
        << QByteArray(R"({"autosampler": {"K7180_Data_MotorSettings": {"u16_Speed_Motor_X": "10O0"}}})")
        << "out.pdf"
        << "K7290" << 1 << "autosampler.K7180_Data_MotorSettings.u16_Speed_Motor_X must be a register text";
    // Taken whole or refused, every refusal on one line.
    QTest::newRow("register text with a line feed")
        << QByteArray(R"({"autosampler": {"K7180_Data_Rack1": {"u16_NumX": "000C\n"}}})") << "out.pdf"
        << "K7290" << 1 << "autosampler.K7180_Data_Rack1.u16_NumX must be a register text of at most 4";
    // A text that reads as 1e19 is refused with the allowed range, not clamped.
    QTest::newRow("1e19 rebuilt into a raw field")
        << QByteArray(R"({"detector": {"u16_DAC_Offset_Span_1": "1e19"}})") << "out.pdf"
        << "K6040" << 1 << "detector.u16_DAC_Offset_Span_1 \"1e19\" is out of range (0 to 65535)";
    QTest::newRow("line feed in a detector key") << QByteArray(R"({"detector": {"x\ny": "1"}})") << "out.pdf"
                                                 << "K6040" << 1 << "detector: unknown key \"x\\x0ay\"";
    // The two x bounds differ only in their last digits. Only the start of the reason is fixed.
    QTest::newRow("view the chart cannot step through")
        << QByteArray(R"({"scan": {"view": {"x": [1e9, 1.0000000000000002e9], "y": [0, 1]}}})") << "out.pdf"
        << "K6040" << 1 << "scan.view.x must be";
    // Nine characters exceed the eight a u32 register text may hold.
    QTest::newRow("autosampler value too long")
        << QByteArray(R"({"autosampler": {"K7180_Data_Rack1": {"u32_Depth_NI": "000028510"}}})") << "out.pdf"
        << "K7290" << 1 << "autosampler.K7180_Data_Rack1.u32_Depth_NI must be a register text of at most 8";
}

void TestReportCli::failures()
{
    QFETCH(QByteArray, data);
    QFETCH(QString, pdfName);
    QFETCH(QString, kind);
    QFETCH(int, exitCode);
    QFETCH(QString, reason);
    const QString dataPath = FDir->filePath(QStringLiteral("data.json"));
    // With an empty data column no data file is written, so the CLI is pointed at a path that does
    // not exist.
    if (!data.isEmpty())
        QVERIFY(WriteFile(dataPath, data));
    // A PDF from an earlier run must survive a failed one.
    const QString earlier = FDir->filePath(QStringLiteral("out.pdf"));
    // Seeds out.pdf with known bytes. Every row, including those that target out.pdf itself, must
    // leave these bytes unchanged.
    QVERIFY(WriteFile(earlier, "earlier"));
    const QString pdf = FDir->filePath(pdfName);

    const TRun run = RunCli({"--kind", kind, "--data", dataPath, "--pdf", pdf});
    QCOMPARE(run.exitCode, exitCode);
    // The row's reason may sit anywhere in stderr. The prefix check follows.
    QVERIFY2(run.err.contains(reason), qPrintable(run.err));
    QVERIFY(run.err.startsWith(QLatin1String("orvan-cli: ")));
    if (exitCode == 1) // a usage error adds a hint line
        QCOMPARE(run.err.count(QLatin1Char('\n')), 1);
    QCOMPARE(run.out, QString());
    QCOMPARE(ReadFile(earlier), QByteArray("earlier"));
    // Hidden entries are listed too, so a temporary file left by a failed write would show up. A
    // created "missing" folder would also fail the check.
    const QStringList left =
        QDir(FDir->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    for (const QString& name : left)
        QVERIFY2(name == "out.pdf" || name.endsWith(".json"), qPrintable(name));
}

void TestReportCli::usage_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("exitCode");
    QTest::newRow("help") << QStringList{"--help"} << 0;
    // Only the "report" subcommand is passed, with no options.
    QTest::newRow("nothing") << QStringList{} << 2;
    QTest::newRow("no pdf") << QStringList{"--kind", "K2040", "--data", "x.json"} << 2;
    QTest::newRow("value missing") << QStringList{"--kind", "K2040", "--data", "x.json", "--pdf"} << 2;
    QTest::newRow("unknown option") << QStringList{"--kind", "K2040", "--data", "x.json",
                                                   "--pdf",  "o.pdf", "--page", "2"}
                                    << 2;
    // An option given twice is a usage error, even though each value alone would be accepted.
    QTest::newRow("given twice") << QStringList{"--kind", "K2040",  "--kind", "K6040",
                                                "--data", "x.json", "--pdf",  "o.pdf"}
                                 << 2;
}

void TestReportCli::usage()
{
    QFETCH(QStringList, args);
    QFETCH(int, exitCode);
    const TRun run = RunCli(args);
    QCOMPARE(run.exitCode, exitCode);
    // Help goes to stdout and errors go to stderr. The stream that matches the exit code must not
    // be empty.
    QVERIFY(!(exitCode == 0 ? run.out : run.err).isEmpty());
    if (exitCode == 0)
        QVERIFY(run.out.contains(QLatin1String("--kind")));
}

void TestReportCli::namesStayOneLine_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("reason");
    // A file name from the command line is echoed with its line feed escaped. The ": " after it is
    // followed by the system's reason.
    QTest::newRow("data file name") << QStringList{"--kind", "K2040", "--data", "x\ny.json", "--pdf", "o.pdf"}
                                    << 1 << "cannot read x\\x0ay.json: ";
    QTest::newRow("unknown option") << QStringList{"--kind", "K2040", "--data",   "x.json",
                                                   "--pdf",  "o.pdf", "--pa\rge", "2"}
                                    << 2 << "unexpected argument '--pa\\x0dge'";
    QTest::newRow("option without value")
        << QStringList{"--kind", "K2040", "--data", "x.json", "--pdf", "o.pdf", "--pa\nge"} << 2
        << "--pa\\x0age needs a value";
    QTest::newRow("kind") << QStringList{"--kind", "K20\n40", "--data", "x.json", "--pdf", "o.pdf"} << 2
                          << "unknown kind 'K20\\x0a40'";
}

void TestReportCli::namesStayOneLine()
{
    QFETCH(QStringList, args);
    QFETCH(int, exitCode);
    QFETCH(QString, reason);
    // A usage error adds its hint line.
    const TRun run = RunCli(args);
    QCOMPARE(run.exitCode, exitCode);
    // Empty parts are skipped, so the trailing newline does not count as a line.
    const QStringList lines = run.err.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Exit code 1 gives a single line. Exit code 2 gives the reason plus the usage hint line.
    QCOMPARE(lines.size(), exitCode == 1 ? 1 : 2);
    QVERIFY2(lines.first().startsWith(QLatin1String("orvan-cli: ")) && lines.first().contains(reason),
             qPrintable(run.err));
}

// The tests need no GUI, so QTest runs them under a QCoreApplication. The included .moc file is
// required because the Q_OBJECT class is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestReportCli)
#include "tst_ReportCli.moc"
