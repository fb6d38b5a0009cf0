// A saved communication log read back: every kind of row as "Save Log..." writes it comes back as the row
// it was written from; the separators a spreadsheet may save with are read alike; anything damaged or
// foreign is refused whole, in one line naming the row.
#include "comm/ComLogCsv.h"
#include "comm/ComLogCsvReader.h"

#include <QTemporaryDir>
#include <QTest>

namespace {

// Builds a row in the order time, frame, field, description, kind, access and a final flag that is
// always false here. A row without a field also gets no description, so the unmatched rows read
// back with both empty.
TComLogRow Row(TComLogKind kind, const QString& frame, TModBusAccess access, const QString& field,
               qint64 time)
{
    return {time, frame,  field, field.isEmpty() ? QString() : field + "´s description, as the map has it",
            kind, access, false};
}

// The rows of a session, one of each kind, as the panels log them.
QList<TComLogRow> Session()
{
    // Times rise through the session, so the rows keep the order the writer numbers them in. The
    // second unmatched frame holds a control character, a NUL, a tab, a comma and a quote, so
    // quoting and escaping must survive the round trip.
    return {
        Row(TComLogKind::Tx, ":0F030000000A??", mbaRead, "ManufacturerDeviceID", 1700000000000),
        Row(TComLogKind::Rx, "0F031443333337300000000000000000000000000000009B", mbaRead,
            "ManufacturerDeviceID", 1700000000004),
        Row(TComLogKind::Tx, ":0F1000280004084142313200000000??", mbaWrite, "Serial", 1700000000030),
        Row(TComLogKind::Rx, "0F10002800049B", mbaWrite, "Serial", 1700000000033),
        Row(TComLogKind::Tx, ":0F06020A0001??", mbaWrite, "u16_GasSensorAlarmEnabled", 1700000000060),
        Row(TComLogKind::Timeout, "", mbaWrite, "u16_GasSensorAlarmEnabled", 1700000000560),
        Row(TComLogKind::Unmatched, "0F06020A0001E6", mbaRead, "", 1700000000660),
        Row(TComLogKind::Unmatched, QString("0F\x01") + QChar(0) + "\t,\"", mbaRead, "", 1700000000661),
        Row(TComLogKind::Tx, ":0F03002D0001??", mbaRead, "Version", 1700000000800),
        Row(TComLogKind::Abandoned, "", mbaRead, "Version", 1700000000810),
        Row(TComLogKind::NotSent, "", mbaRead, "DeviceClass", 1700000000811),
    };
}

// Goes through TComLog and ComLogToCsv, the same path a saved log takes, so the reader is tested
// against the writer's real output. That output has CRLF line ends, which the LF case and the
// damaged-file cases rely on.
QString SessionCsv()
{
    TComLog log;
    for (const TComLogRow& row : Session())
        log.Append(row);
    return ComLogToCsv(log);
}

// The records written with another separator, quoted where that separator needs it, LF line ends.
QString WithSeparator(QChar separator)
{
    QString csv;
    // Quotes a field only when it holds the separator, a quote or LF, and doubles any inner
    // quotes. With ';' the field a"b becomes "a""b" and a;b becomes "a;b". The fields are then
    // joined by the separator and ended with LF.
    const auto record = [&](const QStringList& fields) {
        QStringList quoted;
        for (QString field : fields) {
            if (field.contains(separator) || field.contains('"') || field.contains('\n'))
                field = '"' + field.replace("\"", "\"\"") + '"';
            quoted << field;
        }
        csv += quoted.join(separator) + '\n';
    };
    record(ComLogCsvHeaders());
    const QList<TComLogRow> rows = Session();
    for (int index = 0; index < rows.size(); ++index)
        record(ComLogCsvFields(rows[index], index + 1));
    return csv;
}

} // namespace

class TestComLogCsvReader : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void readsBackWhatWasSaved_data();
    void readsBackWhatWasSaved();
    void emptyLogHasNoRows();
    void refusesDamagedOrForeignFiles_data();
    void refusesDamagedOrForeignFiles();
    void loadsAFile();
};

void TestComLogCsvReader::readsBackWhatWasSaved_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::newRow("as saved") << SessionCsv().toUtf8();
    // A UTF-8 byte-order mark in front of the header must be skipped before the header is matched.
    QTest::newRow("byte-order mark") << QByteArray("\xEF\xBB\xBF") + SessionCsv().toUtf8();
    QTest::newRow("LF line ends") << SessionCsv().replace("\r\n", "\n").toUtf8();
    QTest::newRow("semicolons") << WithSeparator(';').toUtf8();
    QTest::newRow("tabs") << WithSeparator('\t').toUtf8();
    // A trailing empty record must be ignored, not read as a row with missing cells.
    QTest::newRow("blank line at the end") << (SessionCsv() + "\r\n").toUtf8();
}

void TestComLogCsvReader::readsBackWhatWasSaved()
{
    QFETCH(QByteArray, data);
    QString error;
    // On success the optional holds the rows; on failure it is empty and error holds the reason.
    const std::optional<QList<TComLogRow>> rows = ReadComLogCsv(data, &error);
    QVERIFY2(rows, qPrintable(error));
    const QList<TComLogRow> expected = Session();
    QCOMPARE(rows->size(), expected.size());
    for (int index = 0; index < expected.size(); ++index) {
        const TComLogRow& row = rows->at(index);
        const TComLogRow& want = expected[index];
        QCOMPARE(row.Kind, want.Kind);
        QCOMPARE(row.Frame, want.Frame);
        QCOMPARE(row.TimeMs, want.TimeMs);
        QCOMPARE(row.Field, want.Field);
        QCOMPARE(row.Description, want.Description);
        QCOMPARE(row.Access, want.Access);
        // Saving what was read gives the same record again.
        QCOMPARE(ComLogCsvFields(row, index + 1), ComLogCsvFields(want, index + 1));
    }
}

void TestComLogCsvReader::emptyLogHasNoRows()
{
    // The CSV of an empty log is read as valid with no rows, unlike the empty file refused below.
    // A null error pointer is passed because no reason is wanted.
    const std::optional<QList<TComLogRow>> rows = ReadComLogCsv(ComLogToCsv(TComLog()).toUtf8(), nullptr);
    QVERIFY(rows);
    QVERIFY(rows->isEmpty());
}

void TestComLogCsvReader::refusesDamagedOrForeignFiles_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QString>("error");
    const QString csv = SessionCsv();
    const QStringList records = csv.split("\r\n");
    // Copies the CRLF-split records, changes text in one record only (record 0 is the header) and
    // rejoins them, so each case damages exactly one place.
    const auto replaced = [&](int record, const QString& from, const QString& to) {
        QStringList changed = records;
        changed[record].replace(from, to);
        return changed.join("\r\n").toUtf8();
    };
    QTest::newRow("empty file") << QByteArray() << "the file is empty, not a communication log";
    QTest::newRow("another CSV") << QByteArray("Name,Value\r\nx,1\r\n")
                                 << "line 1: not a communication log: its header does not start with "
                                    "\"Event,String,\"";
    QTest::newRow("a column renamed")
        << replaced(0, "Slave", "Slave address")
        << "line 1: not a communication log: column 3 is \"Slave address\", not "
           "\"Slave\"";
    QTest::newRow("no time column") << replaced(0, ",Time [ms]", "")
                                    << "line 1: not a communication log: the header ends before column 12, "
                                       "\"Time [ms]\"";
    // The file is cut just before the text "Read Holding", which lies inside a quoted cell of the
    // first row, so that cell's quote never closes.
    QTest::newRow("cut off in a quoted cell")
        << csv.left(csv.indexOf("Read Holding")).toUtf8()
        << "row 1 (line 2): a quoted cell opened on line 2 is not closed";
    // Dropping one ",0F," merges two cells into one, leaving 11 of the 12 that the header names.
    QTest::newRow("a cell lost") << replaced(1, ",0F,", ",") << "row 1 (line 2): 11 cells instead of 12";
    QTest::newRow("not a frame") << replaced(1, "Tx: [ :0F030000000A?? ]", "Tx :0F030000000A??")
                                 << "row 1 (line 2): the String cell \"Tx :0F030000000A??\" is neither "
                                    "\"Tx: [ ... ]\" nor \"Rx: [ ... ]\"";
    QTest::newRow("request without colon") << replaced(1, "Tx: [ :0F03", "Tx: [ 0F03")
                                           << "row 1 (line 2): the request \"0F030000000A??\" does not start "
                                              "with \":\"";
    QTest::newRow("time not a number")
        << replaced(1, "1700000000000", "17000000000x")
        << "row 1 (line 2): the time \"17000000000x\" is not a whole number of "
           "milliseconds";
    // Record 6 is the timeout row, whose note stands in for the missing frame; blanking the note
    // leaves an answer with neither.
    QTest::newRow("answer without frame or note") << replaced(6, "no answer within 500 ms", "")
                                                  << "row 6 (line 19): an answer without a frame and "
                                                     "without a note saying why";
    // Renumbering event 3 as 1 breaks the rule that event numbers rise from row to row.
    QTest::newRow("rows out of order")
        << replaced(3, "3,Tx", "1,Tx")
        << "row 3 (line 9): event 1 follows event 2: the rows are out of order";
    QTest::newRow("stray quote") << replaced(1, ",0F,", ",0\"F,")
                                 << "row 1 (line 2): a quote inside the unquoted cell \"0\"";
    QTest::newRow("text after a closing quote") << replaced(1, "Dec: 10\",", "Dec: 10\"x,")
                                                << "row 1 (line 2): \"x\" after the closing quote of a cell";
    // The descriptions contain ´, which Latin-1 stores as a single byte that is not valid UTF-8,
    // so decoding fails at the first line that holds it.
    QTest::newRow("not UTF-8") << csv.toLatin1() << "line 4: not UTF-8 text";
    // The explicit length keeps the embedded NUL and the bytes after it; without it the array
    // would end at the NUL.
    QTest::newRow("binary") << QByteArray("Event,\x00\x01\xFF\xFE", 10) << "line 1: not UTF-8 text";
}

void TestComLogCsvReader::refusesDamagedOrForeignFiles()
{
    QFETCH(QByteArray, data);
    QFETCH(QString, error);
    QString reason;
    // Each refused input must give no rows, exactly the expected reason, and a reason on a single
    // line.
    QVERIFY(!ReadComLogCsv(data, &reason));
    QCOMPARE(reason, error);
    QVERIFY(!reason.contains('\n'));
}

void TestComLogCsvReader::loadsAFile()
{
    QTemporaryDir dir;
    TComLog log;
    for (const TComLogRow& row : Session())
        log.Append(row);
    const QString path = dir.filePath("ComLog.csv");
    // Exports to a real file and loads it back, so the file-level functions are covered as well as
    // the in-memory reader.
    QVERIFY(ExportComLogCsv(log, path));
    QString error;
    const std::optional<QList<TComLogRow>> rows = LoadComLogCsv(path, &error);
    QVERIFY2(rows, qPrintable(error));
    QCOMPARE(rows->size(), log.Count());

    QVERIFY(!LoadComLogCsv(dir.filePath("missing.csv"), &error));
    // A load failure is reported with the file path and ": " in front of the reason.
    QVERIFY(error.startsWith(dir.filePath("missing.csv") + ": "));
}

QTEST_GUILESS_MAIN(TestComLogCsvReader)
#include "tst_ComLogCsvReader.moc"
