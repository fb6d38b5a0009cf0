// The communication log: store, model, grid and CSV export. Cell texts are those the panels write for a
// read of ManufacturerDeviceID on the oven.
#include "util/AppPaths.h"
#include "widgets/ComLog.h"
#include "widgets/ComLogCsv.h"
#include "widgets/ComLogGrid.h"
#include "widgets/ComLogModel.h"

#include <QAbstractItemModelTester>
#include <QElapsedTimer>
#include <QFile>
#include <QHeaderView>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// One logged request with every column filled, in the log's column order. Several cells carry CRLF
// and FONT or b markup, which the model's display text and the CSV export must turn into plain
// text.
TComLogCells SentRead()
{
    return {"1",
            "Tx: [<b> :0F030000000A?? </b>]",
            "0F",
            "03\r\n<FONT color=\"clBlue\">Read Holding Register</FONT>",
            "0000",
            "000A\r\n<FONT color=\"clBlue\">Dec: 10</FONT>",
            "",
            "",
            "??",
            "ManufacturerDeviceID",
            "Manufacturer device ID"};
}

// Builds a row with an explicit timestamp so tests can check times exactly. Append with only a
// kind and cells stamps the current time, as modelFollowsLog checks.
TComLogRow Row(qint64 time, TComLogKind kind, const TComLogCells& cells)
{
    return TComLogRow{time, kind, cells};
}

} // namespace

class TestComLog : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void modelFollowsLog();
    void csvExport_data();
    void csvExport();
    void csvFileIsWrittenAtomically();
    void columnWidthsSharedBetweenGrids();
    void manyRowsStayFast();
};

void TestComLog::modelFollowsLog()
{
    TComLog log;
    TComLogModel model(&log);
    // The tester checks every index and signal the model produces against QAbstractItemModel's
    // rules and fails the test on any breach.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);

    // Eleven columns follow the log's order. The time is not a column; it is reached through
    // TimeRole.
    QCOMPARE(model.columnCount(), 11);
    QStringList headers;
    for (int column = 0; column < model.columnCount(); ++column)
        headers << model.headerData(column, Qt::Horizontal).toString();
    QCOMPARE(headers, (QStringList{"Event", "String", "Slave", "Command", "Address", "#Registers", "#Bytes",
                                   "Raw Data", "LRC", "Field", "Description"}));

    log.Append(Row(1000, TComLogKind::Tx, SentRead()));
    TComLogCells answer{"2", "Rx: [<b> 0F0314... </b>]"};
    log.Append(Row(1500, TComLogKind::Rx, answer));
    // This overload takes no time, so the row is stamped with the current wall-clock time in ms
    // since the epoch.
    log.Append(TComLogKind::Timeout, {"3", "Rx: [<b>  </b>]"});
    QCOMPARE(model.rowCount(), 3);
    // Each append must be announced as a row insertion, never as a model reset.
    QCOMPARE(inserted.count(), 3);
    QCOMPARE(reset.count(), 0);

    const QModelIndex command = model.index(0, lcCommand);
    // DisplayRole turns the CRLF into a single line feed and drops the FONT tags, while MarkupRole
    // returns the stored cell unchanged.
    QCOMPARE(command.data().toString(), QStringLiteral("03\nRead Holding Register"));
    QCOMPARE(command.data(TComLogModel::MarkupRole).toString(), SentRead().at(lcCommand));
    QCOMPARE(model.index(1, lcString).data().toString(), QStringLiteral("Rx: [ 0F0314... ]"));
    QCOMPARE(model.index(1, lcEvent).data(TComLogModel::KindRole).toInt(), int(TComLogKind::Rx));
    QCOMPARE(model.index(1, lcEvent).data(TComLogModel::TimeRole).toLongLong(), 1500);
    // Within a minute of now: loose enough for a slow run, tight enough to catch a zero time or
    // one in the wrong unit.
    QVERIFY(qAbs(model.index(2, 0).data(TComLogModel::TimeRole).toLongLong() -
                 QDateTime::currentMSecsSinceEpoch()) < 60'000);

    // Clear is reported as exactly one model reset, and the model keeps following appends made
    // afterwards.
    log.Clear();
    QCOMPARE(model.rowCount(), 0);
    QCOMPARE(reset.count(), 1);
    log.Append(Row(2000, TComLogKind::Tx, SentRead()));
    QCOMPARE(model.rowCount(), 1);
    QCOMPARE(model.index(0, lcEvent).data().toString(), QStringLiteral("1"));
}

void TestComLog::csvExport_data()
{
    QTest::addColumn<QString>("cell");
    QTest::addColumn<QString>("field");
    // CSV fields are plain text with markup stripped as in DisplayRole. A field is quoted only
    // when it holds a line break, a quote or a comma.
    QTest::newRow("plain") << "0F"
                           << "0F";
    QTest::newRow("markup stripped") << "Tx: [<b> :0F030000000A?? </b>]"
                                     << "Tx: [ :0F030000000A?? ]";
    QTest::newRow("line break quoted") << "03\r\n<FONT color=\"clBlue\">Read Holding Register</FONT>"
                                       << "\"03\nRead Holding Register\"";
    // Quotes inside a quoted field are doubled, so String: "A" becomes String: ""A"".
    QTest::newRow("quotes doubled") << "0041\r\n<FONT color=\"clBlue\">String: \"A\"</FONT>"
                                    << "\"0041\nString: \"\"A\"\"\"";
    QTest::newRow("comma quoted") << "Speed, low"
                                  << "\"Speed, low\"";
    QTest::newRow("empty") << ""
                           << "";
}

void TestComLog::csvExport()
{
    QFETCH(QString, cell);
    QFETCH(QString, field);
    TComLog log;
    TComLogCells cells;
    cells[lcRawData] = cell;
    // This millisecond timestamp is above 2^31, so the row checks that Time [ms] is written as a
    // full 64-bit integer.
    log.Append(Row(1700000000123, TComLogKind::Rx, cells));

    // The header is the eleven column titles plus Time [ms], and every line ends in CRLF.
    const QString header =
        "Event,String,Slave,Command,Address,#Registers,#Bytes,Raw Data,LRC,Field,Description,"
        "Time [ms]\r\n";
    // The cell sits in column 7, so seven commas come before it and four follow it before the
    // time.
    const QString record = ",,,,,,," + field + ",,,,1700000000123\r\n";
    QCOMPARE(ComLogToCsv(log), header + record);
}

void TestComLog::csvFileIsWrittenAtomically()
{
    QTemporaryDir dir;
    TComLog log;
    log.Append(Row(1, TComLogKind::Tx, SentRead()));
    const QString path = dir.filePath("log.csv");
    QString error;
    QVERIFY2(ExportComLogCsv(log, path, &error), qPrintable(error));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(QString::fromUtf8(file.readAll()), ComLogToCsv(log));
    // Only log.csv remains in the folder, so writing the file leaves no temporary file behind.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"log.csv"});

    // A path into a missing folder must fail, and the error text must name the target file.
    QVERIFY(!ExportComLogCsv(log, dir.filePath("no/such/folder/log.csv"), &error));
    QVERIFY(error.contains("log.csv"));
}

void TestComLog::columnWidthsSharedBetweenGrids()
{
    QTemporaryDir dir;
    // Grid widths are saved in the config folder, pointed here at a temporary one so the test
    // writes no real settings.
    AppPaths::SetConfigDir(dir.path());
    TComLog log;

    auto first = std::make_unique<TComLogGrid>(&log);
    const int defaultWidth = first->columnWidth(lcString);
    QVERIFY(defaultWidth > 50);
    first->setColumnWidth(lcString, 333);
    first->setColumnWidth(lcDescription, 77);
    // The widths must be on disk once the grid is destroyed, because the file is read only after
    // this.
    first.reset();

    QSettings stored(dir.filePath("K7180ComGrid.ini"), QSettings::IniFormat);
    // Keys hold one entry per column index: Col1 is lcString and Col10 is lcDescription.
    QCOMPARE(stored.value("OrvanServiceTool/Col1").toInt(), 333);
    QCOMPARE(stored.value("OrvanServiceTool/Col10").toInt(), 77);
    // A non-numeric width for column 7, lcRawData, must be ignored, and the next grid keeps the
    // default width there instead of zero.
    stored.setValue("OrvanServiceTool/Col7", "junk");
    stored.sync();

    TComLogGrid second(&log);
    QCOMPARE(second.columnWidth(lcString), 333);
    QCOMPARE(second.columnWidth(lcDescription), 77);
    QVERIFY(second.columnWidth(lcRawData) > 50);
    // Rows are 36 pixels high by default.
    QCOMPARE(second.verticalHeader()->defaultSectionSize(), 36);
    // The config folder is set back to the default so later tests do not use the temporary one.
    AppPaths::SetConfigDir({});
}

void TestComLog::manyRowsStayFast()
{
    QTemporaryDir dir;
    AppPaths::SetConfigDir(dir.path());
    TComLog log;
    TComLogGrid grid(&log);
    // A real, visible grid makes the timing cover the view as well as the model.
    grid.resize(1000, 600);
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    QSignalSpy reset(grid.model(), &QAbstractItemModel::modelReset);

    QElapsedTimer clock;
    clock.start();
    const TComLogCells cells = SentRead();
    for (int row = 0; row < 30'000; ++row) {
        log.Append(TComLogKind::Tx, cells);
        // Events are processed every 500 rows so the view repaints and scrolls during the burst,
        // not just once at the end.
        if (row % 500 == 0)
            QCoreApplication::processEvents();
    }
    QCoreApplication::processEvents();
    qInfo() << "30000 rows appended and shown in" << clock.elapsed() << "ms";
    QCOMPARE(grid.model()->rowCount(), 30'000);
    // 30000 appends must arrive as insertions alone, with not a single reset.
    QCOMPARE(reset.count(), 0);
    // Ten seconds is the limit for the whole run, appending and showing together.
    QVERIFY(clock.elapsed() < 10'000);
    // The view follows the newest row while the user has not scrolled away from the end.
    const QModelIndex newest = grid.model()->index(29'999, 0);
    // QTRY_VERIFY polls while processing events, because the scroll to the newest row may happen
    // after the last append has returned.
    QTRY_VERIFY(grid.viewport()->rect().contains(grid.visualRect(newest)));
    AppPaths::SetConfigDir({});
}

QTEST_MAIN(TestComLog)
#include "tst_ComLog.moc"
