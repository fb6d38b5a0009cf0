// The communication log as data: the rows the panels append, the cell texts made from them (with the
// grid's inline markup and as plain text) and the CSV export. Frames are those of the oven and the pump.
#include "comm/ComLog.h"
#include "comm/ComLogCsv.h"
#include "comm/ComLogText.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Builds a log row with a fixed field name and description. The time defaults to zero and the
// access to a read; the access decides whether an answer's data is read into fields.
TComLogRow Row(TComLogKind kind, const QString& frame, TModBusAccess access = mbaRead, qint64 time = 0)
{
    return {time,   frame, QStringLiteral("Serial"), QStringLiteral("Device´s Serial Number string"), kind,
            access, false};
}

// A queue item for the Version read with the given outcome and answer; IsTimeout is set only for a
// time-out.
TComQueueItem Item(TComOutcome outcome, const QString& answer = {})
{
    TComQueueItem item(QStringLiteral("Version"), QStringLiteral("Firmware version"));
    item.TxBuffer = QStringLiteral(":0F03002D0001??");
    item.RxBuffer = answer;
    item.Outcome = outcome;
    item.IsTimeout = outcome == TComOutcome::TimedOut;
    return item;
}

} // namespace

class TestComLog : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void cells_data();
    void cells();
    void rowsFromItems_data();
    void rowsFromItems();
    void plainText_data();
    void plainText();
    void dataIsNeverMarkup();
    void clearRestartsTheEvents();
    void csvExport_data();
    void csvExport();
    void csvFileIsWrittenAtomically();
    void visibleControlCharacters_data();
    void visibleControlCharacters();
    void csvOfStringWritesIsPlainText();
};

// Expected texts for the columns String through LRC, in grid markup: CR LF for a line break, blue
// FONT runs for decoded meanings and red ones for notes. "none" is the empty blue run that closes
// the Command cell when no command name was decoded.
void TestComLog::cells_data()
{
    QTest::addColumn<TComLogRow>("row");
    QTest::addColumn<QStringList>("expected"); // columns 1 to 8
    const QString br = "\r\n";
    const QString none = "<FONT color=\"clBlue\"></FONT>";
    QTest::newRow("read holding request")
        << Row(TComLogKind::Tx, ":0F030000000A??")
        << QStringList{"Tx: [<b> :0F030000000A?? </b>]",
                       "0F",
                       "03" + br + "<FONT color=\"clBlue\">Read Holding Register</FONT>",
                       "0000",
                       "000A" + br + "<FONT color=\"clBlue\">Dec: 10</FONT>",
                       "",
                       "",
                       "??"};
    QTest::newRow("read input request")
        << Row(TComLogKind::Tx, ":0F0400000002??")
        << QStringList{"Tx: [<b> :0F0400000002?? </b>]",
                       "0F",
                       "04" + br + "<FONT color=\"clBlue\">Read Input Registers</FONT>",
                       "0000",
                       "0002" + br + "<FONT color=\"clBlue\">Dec: 2</FONT>",
                       "",
                       "",
                       "??"};
    // The single write's value is shown as a string of its two bytes, here NUL and 0x0F.
    QTest::newRow("single write") << Row(TComLogKind::Tx, ":0F06002E000F??", mbaWrite)
                                  << QStringList{"Tx: [<b> :0F06002E000F?? </b>]",
                                                 "0F",
                                                 "06" + br +
                                                     "<FONT color=\"clBlue\">Write Single Register</FONT>",
                                                 "002E",
                                                 "",
                                                 "",
                                                 "000F" + br + "<FONT color=\"clBlue\">String: \"" +
                                                     QChar(0) + QChar(0x0F) + "\"</FONT>",
                                                 "??"};
    QTest::newRow("multiple write")
        << Row(TComLogKind::Tx, ":0F1000280004084142313200000000??", mbaWrite)
        << QStringList{"Tx: [<b> :0F1000280004084142313200000000?? </b>]",
                       "0F",
                       "10" + br + "<FONT color=\"clBlue\">Write Multiple Registers</FONT>",
                       "0028",
                       "0004" + br + "<FONT color=\"clBlue\">Dec: 4</FONT>",
                       "08" + br + "<FONT color=\"clBlue\">Dec: 8</FONT>",
                       "4142313200000000" + br + "<FONT color=\"clBlue\">String: \"AB12" +
                           QString(4, QChar(0)) + "\"</FONT>",
                       "??"};
    // In an answer the byte count goes in #Bytes and the data in Raw Data, while the address and
    // register columns stay empty.
    QTest::newRow("answer") << Row(TComLogKind::Rx, "0F03020021CB")
                            << QStringList{"Rx: [<b> 0F03020021CB </b>]",
                                           "0F",
                                           "03" + br + "<FONT color=\"clBlue\">Read Holding Register</FONT>",
                                           "",
                                           "",
                                           "02" + br + "<FONT color=\"clBlue\">Dec: 2</FONT>",
                                           "0021" + br + "<FONT color=\"clBlue\">String: \"!\"</FONT>",
                                           "CB"};
    // An exception answer says in words why the request was refused.
    QTest::newRow("exception answer")
        << Row(TComLogKind::Rx, "0F830279")
        << QStringList{"Rx: [<b> 0F830279 </b>]",
                       "0F",
                       "83" + br + none,
                       "",
                       "",
                       "02" + br + "<FONT color=\"clBlue\">Dec: 2</FONT>",
                       "<FONT color=\"clRed\">refused: exception 02, illegal data address</FONT>",
                       "79"};
    // The answer to a write is logged as it came, but not read into its fields.
    QTest::newRow("answer to a write")
        << Row(TComLogKind::Rx, "0F06002E000FAB", mbaWrite)
        << QStringList{"Rx: [<b> 0F06002E000FAB </b>]", "", br + none, "", "", "", "", ""};
    // Rows without a frame leave the frame columns empty and put the reason, in red, in the Raw
    // Data column.
    QTest::newRow("time-out") << Row(TComLogKind::Timeout, "")
                              << QStringList{"Rx: [<b>  </b>]",
                                             "",
                                             br + none,
                                             "",
                                             "",
                                             "",
                                             "<FONT color=\"clRed\">no answer within 500 ms</FONT>",
                                             ""};
    QTest::newRow("not sent") << Row(TComLogKind::NotSent, "")
                              << QStringList{"Rx: [<b>  </b>]",
                                             "",
                                             br + none,
                                             "",
                                             "",
                                             "",
                                             "<FONT color=\"clRed\">not sent: port closed</FONT>",
                                             ""};
    QTest::newRow("line closed under it")
        << Row(TComLogKind::Abandoned, "")
        << QStringList{"Rx: [<b>  </b>]",
                       "",
                       br + none,
                       "",
                       "",
                       "",
                       "<FONT color=\"clRed\">no answer: port closed</FONT>",
                       ""};
}

// The event number shown is the one passed in, 7; Field and Description are copied as given,
// non-ASCII characters included.
void TestComLog::cells()
{
    QFETCH(TComLogRow, row);
    QFETCH(QStringList, expected);
    const TComLogCells cells = ComLogCells(row, 7);
    QCOMPARE(ComLogMarkup(cells[lcEvent]), QStringLiteral("7"));
    for (int column = lcString; column <= lcLRC; ++column)
        QCOMPARE(ComLogMarkup(cells[column]), expected[column - lcString]);
    QCOMPARE(ComLogMarkup(cells[lcField]), QStringLiteral("Serial"));
    QCOMPARE(ComLogMarkup(cells[lcDescription]), QStringLiteral("Device´s Serial Number string"));
}

// rawData is the plain text of the Raw Data column, with line breaks as LF.
void TestComLog::rowsFromItems_data()
{
    QTest::addColumn<TComOutcome>("outcome");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<TComLogKind>("kind");
    QTest::addColumn<QString>("rawData");
    QTest::newRow("answered") << TComOutcome::Answered << "0F03020021CB" << TComLogKind::Rx
                              << "0021\nString: \"!\"";
    QTest::newRow("timed out") << TComOutcome::TimedOut << "" << TComLogKind::Timeout
                               << "no answer within 500 ms";
    QTest::newRow("not sent") << TComOutcome::NotSent << "" << TComLogKind::NotSent
                              << "not sent: port closed";
    QTest::newRow("abandoned") << TComOutcome::Abandoned << "" << TComLogKind::Abandoned
                               << "no answer: port closed";
}

// AppendSent adds the request row, and AppendReply adds a row whose kind follows the outcome. Each
// append signals the first and last new index, so the second signal gives 1 and 1. Rows are
// stamped with the current time, and event numbers count from 1.
void TestComLog::rowsFromItems()
{
    QFETCH(TComOutcome, outcome);
    QFETCH(QString, answer);
    QFETCH(TComLogKind, kind);
    QFETCH(QString, rawData);
    TComLog log;
    QSignalSpy appended(&log, &TComLog::RowsAppended);
    const TComQueueItem item = Item(outcome, answer);
    const qint64 before = QDateTime::currentMSecsSinceEpoch();
    log.AppendSent(item);
    log.AppendReply(item);
    QCOMPARE(appended.count(), 2);
    QCOMPARE(appended.at(1), (QVariantList{1, 1}));
    QCOMPARE(log.Row(0).Kind, TComLogKind::Tx);
    QCOMPARE(log.Row(1).Kind, kind);
    QVERIFY(log.Row(1).TimeMs >= before && log.Row(1).TimeMs <= QDateTime::currentMSecsSinceEpoch());
    QCOMPARE(log.PlainText(0, lcString), QStringLiteral("Tx: [ :0F03002D0001?? ]"));
    QCOMPARE(log.PlainText(1, lcString), "Rx: [ " + answer + " ]");
    QCOMPARE(log.PlainText(1, lcEvent), QStringLiteral("2"));
    QCOMPARE(log.PlainText(1, lcRawData), rawData);
    QCOMPARE(log.PlainText(1, lcField), QStringLiteral("Version"));
    QCOMPARE(log.PlainText(1, lcDescription), QStringLiteral("Firmware version"));
}

// Plain text drops the styles, turns a LineBreak run into LF, and folds CR LF and lone CR inside a
// run to LF as well.
void TestComLog::plainText_data()
{
    QTest::addColumn<TComLogText>("text");
    QTest::addColumn<QString>("plain");
    using S = TComLogStyle;
    QTest::newRow("sent frame") << TComLogText{{S::Plain, "Tx: ["},
                                               {S::Bold, " :0F030000000A?? "},
                                               {S::Plain, "]"}}
                                << "Tx: [ :0F030000000A?? ]";
    QTest::newRow("command with name")
        << TComLogText{{S::Plain, "03"}, {S::LineBreak, ""}, {S::Blue, "Read Holding Register"}}
        << "03\nRead Holding Register";
    QTest::newRow("line breaks in data")
        << TComLogText{{S::Blue, "String: \"A\r\nB\rC\nD\""}} << "String: \"A\nB\nC\nD\"";
    QTest::newRow("note") << TComLogText{{S::Red, "no answer within 500 ms"}} << "no answer within 500 ms";
    QTest::newRow("empty") << TComLogText{} << "";
}

void TestComLog::plainText()
{
    QFETCH(TComLogText, text);
    QFETCH(QString, plain);
    QCOMPARE(ComLogPlainText(text), plain);
}

// Instrument text that looks like markup stays a single literal blue run, so the grid cannot
// render it as formatting.
void TestComLog::dataIsNeverMarkup()
{
    TComLog log;
    log.Append(Row(TComLogKind::Rx, "0F03043C623E41AA")); // the instrument's text "<b>A"
    QCOMPARE(log.PlainText(0, lcRawData), QStringLiteral("3C623E41\nString: \"<b>A\""));
    const TComLogText raw = ComLogCells(log.Row(0), 1)[lcRawData];
    QCOMPARE(raw.last(), (TComLogRun{TComLogStyle::Blue, QStringLiteral("String: \"<b>A\"")}));
}

// After Clear the next row is event 1 again, not 3.
void TestComLog::clearRestartsTheEvents()
{
    TComLog log;
    QSignalSpy cleared(&log, &TComLog::Cleared);
    log.Append(Row(TComLogKind::Tx, ":0F030000000A??"));
    log.Append(Row(TComLogKind::Rx, "0F03020021CB"));
    log.Clear();
    QCOMPARE(log.Count(), 0);
    QCOMPARE(cleared.count(), 1);
    log.Append(Row(TComLogKind::Tx, ":0F030000000A??"));
    QCOMPARE(log.Count(), 1);
    QCOMPARE(log.Markup(0, lcEvent), QStringLiteral("1"));
}

// Records follow the header as CSV. Markup is stripped, and fields with line breaks, commas or
// quotes are quoted, with quotes doubled. Line breaks inside fields are LF, each record ends in CR
// LF, and the last column is the row's raw time in ms.
void TestComLog::csvExport_data()
{
    QTest::addColumn<TComLogRow>("row");
    QTest::addColumn<QString>("record");
    TComLogRow sent = Row(TComLogKind::Tx, ":0F030000000A??", mbaRead, 1700000000123);
    QTest::newRow("request: markup stripped, line breaks quoted")
        << sent
        << "1,Tx: [ :0F030000000A?? ],0F,\"03\nRead Holding Register\",0000,\"000A\nDec: 10\",,,??,Serial,"
           "Device´s Serial Number string,1700000000123\r\n";
    TComLogRow answer = Row(TComLogKind::Rx, "0F03020041CB", mbaRead, 5);
    answer.Description = QStringLiteral("Speed, low");
    QTest::newRow("answer: quotes doubled, comma quoted")
        << answer
        << "1,Rx: [ 0F03020041CB ],0F,\"03\nRead Holding Register\",,,\"02\nDec: 2\",\"0041\nString: "
           "\"\"A\"\"\",CB,"
           "Serial,\"Speed, low\",5\r\n";
    // The empty Command cell still holds its line break, so it is quoted.
    QTest::newRow("time-out: the note in words")
        << Row(TComLogKind::Timeout, "", mbaRead, 6)
        << "1,Rx: [  ],,\"\n\",,,,no answer within 500 ms,,Serial,Device´s Serial Number string,6\r\n";
}

void TestComLog::csvExport()
{
    QFETCH(TComLogRow, row);
    QFETCH(QString, record);
    TComLog log;
    log.Append(row);
    const QString header =
        "Event,String,Slave,Command,Address,#Registers,#Bytes,Raw Data,LRC,Field,Description,"
        "Time [ms]\r\n";
    QCOMPARE(ComLogToCsv(log), header + record);
}

// After a successful export the folder holds only log.csv, with no helper file left beside it; an
// export into a missing folder fails, and the error names the file.
void TestComLog::csvFileIsWrittenAtomically()
{
    QTemporaryDir dir;
    TComLog log;
    log.Append(Row(TComLogKind::Tx, ":0F030000000A??", mbaRead, 1));
    const QString path = dir.filePath("log.csv");
    QString error;
    QVERIFY2(ExportComLogCsv(log, path, &error), qPrintable(error));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(QString::fromUtf8(file.readAll()), ComLogToCsv(log));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"log.csv"});

    QVERIFY(!ExportComLogCsv(log, dir.filePath("no/such/folder/log.csv"), &error));
    QVERIFY(error.contains("log.csv"));
}

// Control characters map to their Unicode Control Pictures (NUL to U+2400, DEL to U+2421); line
// feeds are kept only when asked, and other characters pass through unchanged.
void TestComLog::visibleControlCharacters_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("keepLineFeeds");
    QTest::addColumn<QString>("visible");
    QTest::newRow("padding") << QString("AB12") + QString(4, QChar(0)) << true
                             << "AB12\u2400\u2400\u2400\u2400";
    QTest::newRow("tab, escape, delete") << "A\tB\x1b\x7f" << true << "A\u2409B\u241B\u2421";
    QTest::newRow("line feed kept") << "A\nB\x1f" << true << "A\nB\u241F";
    QTest::newRow("line feed shown") << "A\nB" << false << "A\u240AB";
    QTest::newRow("plain text") << "0F03 \u00B4\u00FF" << false << "0F03 \u00B4\u00FF";
}

void TestComLog::visibleControlCharacters()
{
    QFETCH(QString, text);
    QFETCH(bool, keepLineFeeds);
    QFETCH(QString, visible);
    QCOMPARE(VisibleControlCharacters(text, keepLineFeeds), visible);
    // The reverse mapping must give back the original text exactly.
    QCOMPARE(ControlCharactersFromSymbols(visible), text);
}

// A saved log is read by other tools: a string write's NUL padding, or any other control character the
// instrument or the user put in a string, must not reach the file as a control byte.
void TestComLog::csvOfStringWritesIsPlainText()
{
    // Rows get distinct times, one ms apart, from their position in the log.
    TComLog log;
    const auto add = [&log](TComLogKind kind, const QString& frame, TModBusAccess access) {
        log.Append({1700000000000 + log.Count(), frame, "Serial", "Device´s Serial Number string", kind,
                    access, false});
    };
    add(TComLogKind::Tx, ":0F1000280004084142313200000000??", mbaWrite); // "AB12" and four NULs
    add(TComLogKind::Rx, "0F10002800049B", mbaWrite);
    add(TComLogKind::Tx, ":0F100028000408410942071B7F0D0A??", mbaWrite); // tab, bell, escape, delete, CR LF
    add(TComLogKind::Rx, "0F10002800049B", mbaWrite);
    add(TComLogKind::Tx, ":0F0300280004??", mbaRead);
    add(TComLogKind::Rx, "0F030841423132000000009B", mbaRead);
    // An unmatched answer with raw control bytes and a NUL is added as a row of its own.
    log.AppendUnmatched(QString("0F\x01\x02") + QChar(0) + "03");

    const QString csv = ComLogToCsv(log);
    // Every character must be printable, a line feed, or the CR of a record's closing CR LF;
    // anything else fails and reports its code and position.
    for (qsizetype i = 0; i < csv.size(); ++i) {
        const char16_t c = csv.at(i).unicode();
        const bool recordEnd = c == u'\r' && i + 1 < csv.size() && csv.at(i + 1) == QLatin1Char('\n');
        QVERIFY2((c >= 0x20 && c != 0x7F) || c == u'\n' || recordEnd,
                 qPrintable(QString("control character %1 at %2").arg(int(c)).arg(i)));
    }
    QVERIFY(csv.contains("String: \"\"AB12\u2400\u2400\u2400\u2400\"\""));
    // The data's CR LF survives as one plain line feed, while tab, bell, escape and delete become
    // pictures.
    QVERIFY(csv.contains("String: \"\"A\u2409B\u2407\u241B\u2421\n\"\""));
    QVERIFY(csv.contains("Rx: [ 0F\u2401\u2402\u240003 ]"));
    // Checks the encoded bytes as well, not just the characters.
    QVERIFY(!ComLogToCsv(log).toUtf8().contains('\0'));
}

QTEST_GUILESS_MAIN(TestComLog)
#include "tst_ComLog.moc"
