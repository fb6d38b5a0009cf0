// What assistive technology reads from the charts and the communication log: the same interfaces a
// screen reader reaches through the accessibility bridge.
#include "widgets/ComLog.h"
#include "widgets/ComLogGrid.h"
#include "widgets/LineChart.h"

#include <QAccessible>
#include <QLocale>
#include <QTest>

class TestAccessibility : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // The default locale is pinned to C so that numbers in the descriptions are written as the
    // expected strings write them, for example 512.25, whatever the host locale.
    void initTestCase() { QLocale::setDefault(QLocale::c()); }
    void chartNameAndDescription_data();
    void chartNameAndDescription();
    void logCellsExposeTheirWholeText_data();
    void logCellsExposeTheirWholeText();
};

void TestAccessibility::chartNameAndDescription_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QList<QPointF>>("vacuum");
    QTest::addColumn<QList<QPointF>>("pressure");
    QTest::addColumn<QString>("expectedName");
    QTest::addColumn<QString>("description");
    // A set accessible name is reported as it is. With none set, the name falls back to the y-axis
    // caption.
    QTest::newRow("empty, named by its window")
        << "Vacuum Level" << QList<QPointF>{} << QList<QPointF>{} << "Vacuum Level"
        << "Vacuum: no points; Pressure: no points";
    // The description covers each series in the order it was added. It gives the point count,
    // using the singular "point" for one, and the last point as value and x caption = x, or "no
    // points" for an empty series.
    QTest::newRow("one point, named by its y caption")
        << "" << QList<QPointF>{{0.5, 800}} << QList<QPointF>{} << "Vacuum [mbar]"
        << "Vacuum: 1 point, last value 800 at Time [min] = 0.5; Pressure: no points";
    // Only the last appended point is described, not the largest: 512.25 comes after 900 and 812.
    QTest::newRow("the last value of each series")
        << "Vacuum Level" << QList<QPointF>{{0, 900}, {0.5, 812}, {1.5, 512.25}} << QList<QPointF>{{1, 12.5}}
        << "Vacuum Level"
        << "Vacuum: 3 points, last value 512.25 at Time [min] = 1.5; "
           "Pressure: 1 point, last value 12.5 at Time [min] = 1";
}

void TestAccessibility::chartNameAndDescription()
{
    QFETCH(QString, name);
    QFETCH(QList<QPointF>, vacuum);
    QFETCH(QList<QPointF>, pressure);
    QFETCH(QString, expectedName);
    QFETCH(QString, description);
    TLineChart chart;
    chart.setAccessibleName(name);
    chart.SetXCaption(QStringLiteral("Time [min]"));
    chart.SetYCaption(QStringLiteral("Vacuum [mbar]"));
    chart.AddSeries(QStringLiteral("Vacuum"));
    chart.AddSeries(QStringLiteral("Pressure"));
    {
        const TChartUpdate update(chart);
        for (QPointF p : vacuum)
            chart.Append(0, p.x(), p.y());
    }
    for (QPointF p : pressure)
        chart.Append(1, p.x(), p.y()); // outside an update: drawn at once, described the same
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(&chart);
    QVERIFY(iface);
    // The chart must report the Chart role, not a generic widget role.
    QCOMPARE(iface->role(), QAccessible::Chart);
    QCOMPARE(iface->text(QAccessible::Name), expectedName);
    QCOMPARE(iface->text(QAccessible::Description), description);
}

void TestAccessibility::logCellsExposeTheirWholeText_data()
{
    QTest::addColumn<QString>("cell");
    QTest::addColumn<QString>("read");
    // NUL is built as a QChar because a C string literal would end at it.
    const QString nul(QChar(0));
    // The read text strips the markup and turns the CRLF into one line feed. Each control
    // character is shown as its Unicode control picture (U+2400 for NUL, U+2401 for 0x01, U+2421
    // for DEL), so nothing vanishes from what is read.
    QTest::newRow("a padded string with NULs")
        << "41420000\r\n<FONT color=\"clBlue\">String: \"AB" + nul + nul + "\"</FONT>"
        << QString::fromUtf8("41420000\nString: \"AB\u2400\u2400\"");
    QTest::newRow("other control characters")
        << QString("A") + QChar(0x01) + QChar(0x7F) + "B" << QString::fromUtf8("A\u2401\u2421B");
    // Without control characters only the tags are removed, and the blanks that surrounded them
    // stay.
    QTest::newRow("markup and line break only") << "Tx: [<b> :0F03 </b>]"
                                                << "Tx: [ :0F03 ]";
}

void TestAccessibility::logCellsExposeTheirWholeText()
{
    QFETCH(QString, cell);
    QFETCH(QString, read);
    TComLog log;
    TComLogCells cells;
    // Only the event and raw-data cells are filled, and the rest stay empty.
    cells[lcEvent] = QStringLiteral("1");
    cells[lcRawData] = cell;
    log.Append(TComLogKind::Tx, cells);
    TComLogGrid grid(&log);
    grid.show();
    // The grid is shown and waited on, so the interface is queried on an exposed view.
    QVERIFY(QTest::qWaitForWindowExposed(&grid));

    QAccessibleInterface* table = QAccessible::queryAccessibleInterface(&grid);
    QVERIFY(table && table->tableInterface());
    // The table interface uses the log's column constants as its column indexes, so lcRawData
    // addresses the raw-data cell directly.
    QAccessibleInterface* raw = table->tableInterface()->cellAt(0, lcRawData);
    QVERIFY(raw);
    QCOMPARE(raw->text(QAccessible::Name), read);
    // Where no control character is in it, that is the cell's shown text, as before.
    if (!cell.contains(QChar(0)) && !cell.contains(QChar(0x01)))
        QCOMPARE(raw->text(QAccessible::Name), grid.model()->index(0, lcRawData).data().toString());
}

QTEST_MAIN(TestAccessibility)
#include "tst_Accessibility.moc"
