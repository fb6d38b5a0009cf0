// The communication log on screen: model, grid and what a cell draws. Frames are those the panels log for
// a read of ManufacturerDeviceID on the oven.
#include "comm/ComLog.h"
#include "util/AppPaths.h"
#include "widgets/ComLogGrid.h"
#include "widgets/ComLogModel.h"
#include "widgets/RichTextDelegate.h"

#include <QAbstractItemModelTester>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// Builds the logged request row for the ManufacturerDeviceID read. The time argument defaults to
// 0, so tests that check order or TimeRole pass their own value.
TComLogRow SentRead(qint64 time = 0)
{
    return {time,
            QStringLiteral(":0F030000000A??"),
            QStringLiteral("ManufacturerDeviceID"),
            QStringLiteral("Manufacturer device ID"),
            TComLogKind::Tx,
            mbaRead,
            false};
}

// The matching Rx row, with the same register name and read action. cellRuns makes Timeout and
// Unmatched rows from copies of it by changing Kind and Frame.
TComLogRow Answer(qint64 time = 0)
{
    return {time,
            QStringLiteral("0F03144B33333730000000000000000000000000000000D9"),
            QStringLiteral("ManufacturerDeviceID"),
            QStringLiteral("Manufacturer device ID"),
            TComLogKind::Rx,
            mbaRead,
            false};
}

} // namespace

// Each test gets a fresh config directory through init and cleanup, so column widths stored by one
// grid never reach another test.
class TestComLogGrid : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void modelFollowsLog();
    void cellRuns_data();
    void cellRuns();
    void columnWidthsSharedBetweenGrids();
    void rowsAreShownTogether();
    void gridOverAFullLog();
    void manyRowsStayFast();

private:
    // Owns the temporary directory that AppPaths points at during a test. It is created in init
    // and released in cleanup, after the path has been cleared.
    std::unique_ptr<QTemporaryDir> FConfig;
};

void TestComLogGrid::init()
{
    FConfig = std::make_unique<QTemporaryDir>();
    // Points the config at the temporary directory, so columnWidthsSharedBetweenGrids can open the
    // ini file there.
    AppPaths::SetConfigDir(FConfig->path());
}

void TestComLogGrid::cleanup()
{
    // Clearing the config directory before the reset means AppPaths never holds the path of a
    // directory the reset deletes.
    AppPaths::SetConfigDir({});
    FConfig.reset();
}

void TestComLogGrid::modelFollowsLog()
{
    TComLog log;
    TComLogModel model(&log);
    // The tester checks the model's structural rules on every change and reports failures through
    // QtTest. The inserts and the reset below are therefore also checked for consistency.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);

    QCOMPARE(model.columnCount(), 11);
    QStringList headers;
    for (int column = 0; column < model.columnCount(); ++column)
        headers << model.headerData(column, Qt::Horizontal).toString();
    QCOMPARE(headers, (QStringList{"Event", "String", "Slave", "Command", "Address", "#Registers", "#Bytes",
                                   "Raw Data", "LRC", "Field", "Description"}));
    // An empty log shows one empty row below the header.
    QCOMPARE(model.rowCount(), 1);
    // The placeholder row carries empty text, so a row count of 1 does not by itself mean a frame
    // was logged.
    QCOMPARE(model.index(0, lcEvent).data().toString(), QString());

    log.Append(SentRead(1000));
    log.Append(Answer(1500));
    TComQueueItem item(QStringLiteral("Version"), QString());
    item.Outcome = TComOutcome::TimedOut;
    // A timed-out queue item is logged through AppendReply. This produces the third row, and the
    // test later checks that row's time against the current clock.
    log.AppendReply(item);
    QCOMPARE(model.rowCount(), 3);
    QCOMPARE(inserted.count(), 2); // the first row took the empty one's place
    // Appending never resets the model; only Clear does, as counted below.
    QCOMPARE(reset.count(), 0);

    const QModelIndex command = model.index(0, lcCommand);
    // The display text puts a plain newline between the code and its name. MarkupRole keeps a CRLF
    // and wraps the name in a FONT tag.
    QCOMPARE(command.data().toString(), QStringLiteral("03\nRead Holding Register"));
    QCOMPARE(command.data(TComLogModel::MarkupRole).toString(),
             QStringLiteral("03\r\n<FONT color=\"clBlue\">Read Holding Register</FONT>"));
    // Event numbers start at 1 for the first logged frame.
    QCOMPARE(model.index(0, lcEvent).data().toString(), QStringLiteral("1"));
    QCOMPARE(model.index(1, lcString).data().toString(),
             QStringLiteral("Rx: [ 0F03144B33333730000000000000000000000000000000D9 ]"));
    QCOMPARE(model.index(1, lcEvent).data(TComLogModel::KindRole).toInt(), int(TComLogKind::Rx));
    QCOMPARE(model.index(1, lcEvent).data(TComLogModel::TimeRole).toLongLong(), 1500);
    // Row 2 is the timeout, and its note is shown in the raw-data column.
    QCOMPARE(model.index(2, lcRawData).data().toString(), QStringLiteral("no answer within 500 ms"));
    // The timeout row's time comes from the clock when it is logged, so the check allows a minute
    // of slack instead of an exact value.
    QVERIFY(qAbs(model.index(2, 0).data(TComLogModel::TimeRole).toLongLong() -
                 QDateTime::currentMSecsSinceEpoch()) < 60'000);

    // "Clear Log" leaves the header and one empty row; the next frame is event 1 again.
    log.Clear();
    QCOMPARE(model.rowCount(), 1);
    QCOMPARE(model.index(0, lcString).data().toString(), QString());
    // Clear is the one change reported as a model reset.
    QCOMPARE(reset.count(), 1);
    log.Append(SentRead(2000));
    // The first frame after Clear takes the empty row's place again instead of adding a row.
    QCOMPARE(model.rowCount(), 1);
    QCOMPARE(model.index(0, lcEvent).data().toString(), QStringLiteral("1"));
}

void TestComLogGrid::cellRuns_data()
{
    // Each row names a log row, the column to draw and the lines expected on screen. It also gives
    // the joined text of the runs expected in bold, blue and red; an empty string means no run in
    // that style.
    QTest::addColumn<TComLogRow>("row");
    QTest::addColumn<int>("column");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QString>("bold");
    QTest::addColumn<QString>("blue");
    QTest::addColumn<QString>("red");
    // A timed-out answer has no frame, so its String cell shows empty brackets. An unmatched
    // answer keeps its frame but gets its own note in the Description column.
    TComLogRow timeout = Answer();
    timeout.Kind = TComLogKind::Timeout;
    timeout.Frame.clear();
    TComLogRow unmatched = Answer();
    unmatched.Kind = TComLogKind::Unmatched;
    // The frame inside the brackets, with the spaces around it, is the only bold run.
    QTest::newRow("sent frame") << SentRead() << int(lcString) << QStringList{"Tx: [ :0F030000000A?? ]"}
                                << " :0F030000000A?? "
                                << ""
                                << "";
    QTest::newRow("command with name")
        << SentRead() << int(lcCommand) << QStringList{"03", "Read Holding Register"} << ""
        << "Read Holding Register"
        << "";
    // A register count shows the hex digits on the first line and the decimal value, in blue, on
    // the second.
    QTest::newRow("register count") << SentRead() << int(lcNumRegisters) << QStringList{"000A", "Dec: 10"}
                                    << ""
                                    << "Dec: 10"
                                    << "";
    // With the frame cleared, the bold run is just the two spaces between the brackets.
    QTest::newRow("timed-out answer") << timeout << int(lcString) << QStringList{"Rx: [  ]"} << "  "
                                      << ""
                                      << "";
    QTest::newRow("time-out note") << timeout << int(lcRawData) << QStringList{"no answer within 500 ms"}
                                   << ""
                                   << ""
                                   << "no answer within 500 ms";
    QTest::newRow("unmatched note")
        << unmatched << int(lcDescription)
        << QStringList{"unmatched frame: not the answer to the request on the line"} << ""
        << ""
        << "unmatched frame: not the answer to the request on the line";
}

void TestComLogGrid::cellRuns()
{
    QFETCH(TComLogRow, row);
    QFETCH(int, column);
    QFETCH(QStringList, lines);
    QFETCH(QString, bold);
    QFETCH(QString, blue);
    QFETCH(QString, red);

    TComLog log;
    log.Append(row);
    // The model is made after the row is appended, so row 0 is the logged frame and not the empty
    // placeholder.
    TComLogModel model(&log);
    // TextRole yields the styled runs the delegate lays out. PlaceRuns returns each run with its
    // origin and fills size with the box the runs need.
    const TComLogText text = model.index(0, column).data(TComLogModel::TextRole).value<TComLogText>();
    const QFont font;
    QSizeF size;
    const QList<TRichTextDelegate::TPlacedRun> placed = TRichTextDelegate::PlaceRuns(text, font, &size);

    QStringList shown;
    QString boldRuns, blueRuns, redRuns;
    // lastBaseLine starts below any origin, so the first run always opens a line.
    qreal lastBaseLine = -1;
    qreal lastRight = 0;
    for (const TRichTextDelegate::TPlacedRun& run : placed) {
        // A run on a lower baseline starts a new shown line. A run on the same baseline is added
        // to that line and must not overlap the run before it, within 0.01 pixel.
        if (run.Origin.y() > lastBaseLine) {
            shown << QString();
            lastBaseLine = run.Origin.y();
        } else {
            QVERIFY(run.Origin.x() >= lastRight - 0.01); // runs of a line follow one another
        }
        shown.last() += run.Text;
        QFont runFont = font;
        runFont.setBold(run.Style == TComLogStyle::Bold);
        // The right edge is measured with the run's own weight, because a bold run is wider than
        // the same text in the plain font.
        lastRight = run.Origin.x() + QFontMetricsF(runFont).horizontalAdvance(run.Text);
        if (run.Style == TComLogStyle::Bold)
            boldRuns += run.Text;
        // Colours are checked through RunColor, so the test follows the delegate's own mapping
        // from style to colour.
        if (TRichTextDelegate::RunColor(run.Style) == QColor(Qt::blue))
            blueRuns += run.Text;
        if (TRichTextDelegate::RunColor(run.Style) == QColor(Qt::red))
            redRuns += run.Text;
    }
    QCOMPARE(shown, lines);
    QCOMPARE(boldRuns, bold);
    QCOMPARE(blueRuns, blue);
    QCOMPARE(redRuns, red);
    // Two lines fit the grid's 36-pixel rows.
    QVERIFY(size.height() + 2 * TRichTextDelegate::CellMargin <= TComLogGrid::RowHeight);
    // Screen readers read the same text.
    QCOMPARE(model.index(0, column).data().toString(), lines.join('\n'));
}

void TestComLogGrid::columnWidthsSharedBetweenGrids()
{
    TComLog log;
    auto first = std::make_unique<TComLogGrid>(&log);
    const int defaultWidth = first->columnWidth(lcString);
    // A fresh grid gives the String column a usable default width.
    QVERIFY(defaultWidth > 50);
    first->setColumnWidth(lcString, 333);
    first->setColumnWidth(lcDescription, 77);
    // Once the grid is gone, its widths are in the ini file, keyed by column number: Col1 for
    // lcString and Col10 for lcDescription.
    first.reset();

    QSettings stored(FConfig->filePath("K7180ComGrid.ini"), QSettings::IniFormat);
    QCOMPARE(stored.value("OrvanServiceTool/Col1").toInt(), 333);
    QCOMPARE(stored.value("OrvanServiceTool/Col10").toInt(), 77);
    // A non-numeric value under Col7, the Raw Data column, must not break loading: the second grid
    // still gives that column a width over 50.
    stored.setValue("OrvanServiceTool/Col7", "junk");
    stored.sync();

    TComLogGrid second(&log);
    QCOMPARE(second.columnWidth(lcString), 333);
    QCOMPARE(second.columnWidth(lcDescription), 77);
    QVERIFY(second.columnWidth(lcRawData) > 50);
    // Rows are 36 pixels high, the RowHeight that cellRuns measures two lines against.
    QCOMPARE(second.verticalHeader()->defaultSectionSize(), 36);
}

void TestComLogGrid::rowsAreShownTogether()
{
    TComLog log;
    TComLogGrid grid(&log);
    QSignalSpy inserted(grid.model(), &QAbstractItemModel::rowsInserted);
    for (int row = 0; row < 14; ++row) // a poll's requests and answers
        log.Append(row % 2 ? Answer(row) : SentRead(row));
    // Right after the appends, only the empty row is there.
    QCOMPARE(grid.model()->rowCount(), 1);
    QTRY_COMPARE(grid.model()->rowCount(), 14);
    // All 14 rows arrive in one rowsInserted signal.
    QCOMPARE(inserted.count(), 1);
    QCOMPARE(grid.model()->index(13, lcEvent).data().toString(), QStringLiteral("14"));

    // "Clear Log" drops what was not shown yet.
    log.Append(SentRead());
    log.Clear();
    QCOMPARE(grid.model()->rowCount(), 1);
    // Waiting twice the show delay gives any pending batch time to fire. The count stays at 1
    // because Clear dropped the row that was waiting.
    QTest::qWait(2 * TComLogGrid::ShowDelayMs);
    QCOMPARE(grid.model()->rowCount(), 1);
    QCOMPARE(grid.model()->index(0, lcEvent).data().toString(), QString());
}

void TestComLogGrid::gridOverAFullLog()
{
    // A grid opened over a log that already holds rows (a reopened panel) has every row at its height and
    // starts at the newest one.
    TComLog log;
    for (int row = 0; row < 5'000; ++row)
        log.Append(row % 2 ? Answer(row) : SentRead(row));
    TComLogGrid grid(&log);
    // Showing the grid at a fixed size gives the viewport real geometry for visualRect.
    grid.resize(1000, 600);
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    QCOMPARE(grid.model()->rowCount(), 5'000);
    // The first and last rows both have RowHeight, so the height is applied to rows that existed
    // before the grid did.
    QCOMPARE(grid.rowHeight(0), TComLogGrid::RowHeight);
    QCOMPARE(grid.rowHeight(4'999), TComLogGrid::RowHeight);
    const QModelIndex newest = grid.model()->index(4'999, 0);
    // QTRY retries because scrolling to the newest row can happen after the first show.
    QTRY_VERIFY(grid.viewport()->rect().contains(grid.visualRect(newest)));
}

void TestComLogGrid::manyRowsStayFast()
{
    TComLog log;
    TComLogGrid grid(&log);
    grid.resize(1000, 600);
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    QSignalSpy reset(grid.model(), &QAbstractItemModel::modelReset);

    QElapsedTimer clock;
    clock.start();
    for (int row = 0; row < 30'000; ++row) {
        log.Append(SentRead(row));
        // Events are processed every 500 appends, so batched inserts and scrolling run while rows
        // keep arriving.
        if (row % 500 == 0)
            QCoreApplication::processEvents();
    }
    // Rows that come in together are shown together.
    QTRY_COMPARE(grid.model()->rowCount(), 30'000);
    qInfo() << "30000 rows appended and shown in" << clock.elapsed() << "ms";
    // No reset occurs for 30,000 rows, so the model grows through row inserts alone.
    QCOMPARE(reset.count(), 0);
    // Appending and showing all rows must finish in under ten seconds.
    QVERIFY(clock.elapsed() < 10'000);
    // The view follows the newest row while the user has not scrolled away from the end.
    const QModelIndex newest = grid.model()->index(29'999, 0);
    QTRY_VERIFY(grid.viewport()->rect().contains(grid.visualRect(newest)));
}

QTEST_MAIN(TestComLogGrid)
#include "tst_ComLogGrid.moc"
