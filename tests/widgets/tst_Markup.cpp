// Status-bar and title-strip texts as the panels write them; the rows check what a rendered label shows:
// its plain text, its bold run and its blue run.
#include "widgets/Markup.h"

#include <QTest>
#include <QTextBlock>
#include <QTextDocument>

namespace {

// Text gathered by its format from a rendered document.
struct TRuns
{
    QString Bold;
    QString Blue;
};

// Walks every fragment of every block. A fragment counts as bold when its weight is at least
// QFont::Bold, and as blue only when its foreground is exactly Qt::blue; one fragment can count as
// both.
TRuns RunsOf(const QTextDocument& document)
{
    TRuns runs;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (fragment.charFormat().fontWeight() >= QFont::Bold)
                runs.Bold += fragment.text();
            if (fragment.charFormat().foreground().color() == QColor(Qt::blue))
                runs.Blue += fragment.text();
        }
    }
    // Line breaks inside a block are U+2028 in fragments.
    runs.Bold.replace(QChar::LineSeparator, QLatin1Char('\n'));
    runs.Blue.replace(QChar::LineSeparator, QLatin1Char('\n'));
    return runs;
}

} // namespace

class TestMarkup : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void rendering_data();
    void rendering();
    void colors_data();
    void colors();
};

// Each row gives the markup, the plain text it shows, the text of all its bold runs joined
// together, and the text of all its blue runs.
void TestMarkup::rendering_data()
{
    QTest::addColumn<QString>("markup");
    QTest::addColumn<QString>("plain");
    QTest::addColumn<QString>("bold");
    QTest::addColumn<QString>("blue");
    // Blanks inside the bold run are kept, the leading and trailing space included.
    QTest::newRow("sent frame") << "Tx: [<b> :0F030000000A?? </b>]"
                                << "Tx: [ :0F030000000A?? ]"
                                << " :0F030000000A?? "
                                << "";
    QTest::newRow("timed-out answer") << "Rx: [<b>  </b>]"
                                      << "Rx: [  ]"
                                      << "  "
                                      << "";
    // The "\r\n" in the markup becomes a single line break, and the clBlue font colour becomes a
    // blue run.
    QTest::newRow("command with name") << "03\r\n<FONT color=\"clBlue\">Read Holding Register</FONT>"
                                       << "03\nRead Holding Register"
                                       << ""
                                       << "Read Holding Register";
    QTest::newRow("register count") << "000A\r\n<FONT color=\"clBlue\">Dec: 10</FONT>"
                                    << "000A\nDec: 10"
                                    << ""
                                    << "Dec: 10";
    // The quote, '<' and '&' in the data must come through setHtml as plain characters, not as
    // markup.
    QTest::newRow("raw data with markup-like characters")
        << "3C26\r\n<FONT color=\"clBlue\">String: \"<&\"</FONT>"
        << "3C26\nString: \"<&\""
        << ""
        << "String: \"<&\"";
    // Tags match in any case, so <b> is closed by </B>.
    QTest::newRow("upper-case closing tag") << "<b>IDLE</B>"
                                            << "IDLE"
                                            << "IDLE"
                                            << "";
    QTest::newRow("title strip keeps blanks") << "<B>  ORVAN K 3360/3355</B> Column Oven"
                                              << "  ORVAN K 3360/3355 Column Oven"
                                              << "  ORVAN K 3360/3355"
                                              << "";
    // A bold run that is never closed lasts to the end of the text.
    QTest::newRow("unclosed bold") << "<b>OPEN"
                                   << "OPEN"
                                   << "OPEN"
                                   << "";
    // A closing tag with nothing open is dropped without a trace.
    QTest::newRow("stray closing tag") << "A</b>B"
                                       << "AB"
                                       << ""
                                       << "";
    QTest::newRow("empty") << ""
                           << ""
                           << ""
                           << "";
}

void TestMarkup::rendering()
{
    QFETCH(QString, markup);
    QFETCH(QString, plain);
    QFETCH(QString, bold);
    QFETCH(QString, blue);

    // Checks the direct plain-text conversion and the HTML route through QTextDocument, and both
    // must give the same text.
    QCOMPARE(MarkupToPlainText(markup), plain);
    QTextDocument document;
    document.setHtml(MarkupToHtml(markup));
    QCOMPARE(document.toPlainText(), plain);
    const TRuns runs = RunsOf(document);
    QCOMPARE(runs.Bold, bold);
    QCOMPARE(runs.Blue, blue);
}

void TestMarkup::colors_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QColor>("color");
    // The cl names follow their own table: clGreen is the dark (0,128,0), not Qt's bright green.
    QTest::newRow("clBlue") << "clBlue" << QColor(0, 0, 255);
    QTest::newRow("clRed") << "clRed" << QColor(255, 0, 0);
    QTest::newRow("clGreen is dark") << "clGreen" << QColor(0, 128, 0);
    QTest::newRow("clNavy") << "clNavy" << QColor(0, 0, 128);
    // The cl names match in any case.
    QTest::newRow("any case") << "CLBLUE" << QColor(0, 0, 255);
    // SVG names and hex codes are read as QColor reads them.
    QTest::newRow("SVG name") << "red" << QColor(255, 0, 0);
    QTest::newRow("hex") << "#123456" << QColor(0x12, 0x34, 0x56);
    // An unknown name gives an invalid QColor.
    QTest::newRow("unknown") << "clNoSuchColour" << QColor();
}

void TestMarkup::colors()
{
    QFETCH(QString, name);
    QFETCH(QColor, color);
    QCOMPARE(MarkupColor(name), color);
}

QTEST_MAIN(TestMarkup)
#include "tst_Markup.moc"
