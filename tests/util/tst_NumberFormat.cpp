/*
 * Data-driven QTest cases fix how the numeric helpers behave: rounding half to even into qint64,
 * fixed-point formatting with a limit on significant digits in two locales, parsing integers and
 * floats by locale, and the wording of the two error messages. Each _data slot builds a table of
 * named rows, and its partner slot fetches one row at a time, so QtTest runs the check once per
 * row and reports a failure by the row's name. QTEST_APPLESS_MAIN runs the suite without creating
 * an application object.
 */
#include "util/NumberFormat.h"

#include <QTest>

#include <limits>

class TestNumberFormat : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void roundHalfEven_data();
    void roundHalfEven();
    void formatFixed_data();
    void formatFixed();
    void parse_data();
    void parse();
    void messages();
};

void TestNumberFormat::roundHalfEven_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<qint64>("rounded");
    // Ties go to the even neighbour: 0.5 gives 0, 1.5 gives 2 and 2.5 gives 2. Negative values
    // mirror this, so -2.5 gives -2 and -3.5 gives -4.
    QTest::newRow("0.5") << 0.5 << qint64(0);
    QTest::newRow("1.5") << 1.5 << qint64(2);
    QTest::newRow("2.5") << 2.5 << qint64(2);
    QTest::newRow("3.5") << 3.5 << qint64(4);
    QTest::newRow("-2.5") << -2.5 << qint64(-2);
    QTest::newRow("-3.5") << -3.5 << qint64(-4);
    // Only an exact tie is rounded to even. A value even slightly off the half rounds to the
    // nearest integer as usual.
    QTest::newRow("2.4999") << 2.4999 << qint64(2);
    QTest::newRow("2.5001") << 2.5001 << qint64(3);
    // These unit conversions are exact in double (1.25 and 91.5 are exact binary fractions), so
    // the expected integers are the plain products.
    QTest::newRow("flow 1.25 ml/min") << 1.25 * 1000 << qint64(1250);
    QTest::newRow("100 mm at 91.5 steps") << 100 * 91.5 << qint64(9150);
    // 4.575 is not a tie, so it rounds to the nearest integer, 5, whatever small binary error 0.05
    // carries.
    QTest::newRow("0.05 mm at 91.5 steps is 4.575") << 0.05 * 91.5 << qint64(5);
    // Never undefined: what an integer cannot hold saturates, NaN is 0.
    QTest::newRow("1e30") << 1e30 << std::numeric_limits<qint64>::max();
    // This is the negative mirror of the row above and saturates to the qint64 minimum.
    QTest::newRow("-1e30") << -1e30 << std::numeric_limits<qint64>::min();
    QTest::newRow("nan") << std::numeric_limits<double>::quiet_NaN() << qint64(0);
}

void TestNumberFormat::roundHalfEven()
{
    QFETCH(double, value);
    QFETCH(qint64, rounded);
    QCOMPARE(RoundHalfEven(value), rounded);
}

void TestNumberFormat::formatFixed_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("precision");
    QTest::addColumn<int>("digits");
    QTest::addColumn<QString>("text");
    // Every formatting row is generated once for the C locale and once for German, so each
    // expectation is checked with both decimal separators.
    for (const QString& locale : {QStringLiteral("C"), QStringLiteral("de_DE")}) {
        const bool comma = locale != QLatin1String("C");
        // The expected text is written with a point, and for German each point becomes a comma.
        // Expected strings must therefore contain no other points.
        auto sep = [&](const char* s) {
            return comma ? QString::fromLatin1(s).replace('.', ',') : QString::fromLatin1(s);
        };
        QTest::addRow("%s version 1.23", qPrintable(locale)) << locale << 1.23 << 4 << 2 << sep("1.23");
        QTest::addRow("%s version 1.00", qPrintable(locale)) << locale << 1.0 << 4 << 2 << sep("1.00");
        QTest::addRow("%s zero", qPrintable(locale)) << locale << 0.0 << 4 << 2 << sep("0.00");
        // precision counts significant digits and digits counts places after the separator.
        // 123.456 kept to 4 significant digits is 123.5, which is then padded to two decimals as
        // 123.50.
        QTest::addRow("%s 4 significant then padded", qPrintable(locale))
            << locale << 123.456 << 4 << 2 << sep("123.50");
        // 1234.5 must come out without a thousands separator in either locale, including German,
        // which would otherwise group with a point.
        QTest::addRow("%s no group separator", qPrintable(locale))
            << locale << 1234.5 << 15 << 1 << sep("1234.5");
        QTest::addRow("%s negative", qPrintable(locale)) << locale << -0.126 << 15 << 2 << sep("-0.13");
        // When the whole part has more digits than precision allows (6 against 4), the output
        // switches to exponent form with precision significant digits, so 123456 becomes
        // 1.235E+05.
        QTest::addRow("%s whole part too long", qPrintable(locale))
            << locale << 123456.0 << 4 << 2 << sep("1.235E+05");
        // The largest double, about 1.8E+308, kept to one significant digit rounds up to 2E+308.
        // The row checks that this rounding still yields text.
        QTest::addRow("%s largest double", qPrintable(locale))
            << locale << std::numeric_limits<double>::max() << 1 << 0 << sep("2E+308");
    }
}

void TestNumberFormat::formatFixed()
{
    QFETCH(QString, locale);
    QFETCH(double, value);
    QFETCH(int, precision);
    QFETCH(int, digits);
    QFETCH(QString, text);
    QCOMPARE(FormatFixed(value, precision, digits, QLocale(locale)), text);
}

void TestNumberFormat::parse_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("isInteger");
    QTest::addColumn<bool>("isFloat");
    QTest::addColumn<double>("value");
    // Each row states separately whether the text parses as an integer and whether it parses as a
    // float. Every integer text is also expected to parse as a float with the same value.
    QTest::newRow("C integer") << "C"
                               << "42" << true << true << 42.0;
    // Both parsers accept blanks around the number.
    QTest::newRow("C blanks around") << "C"
                                     << " 42 " << true << true << 42.0;
    QTest::newRow("C negative") << "C"
                                << "-7" << true << true << -7.0;
    QTest::newRow("C decimal point") << "C"
                                     << "1.5" << false << true << 1.5;
    // In the C locale a comma makes the text invalid; it is not read as a group separator, and it
    // does not cut the number off at 1.
    QTest::newRow("C comma is not a number") << "C"
                                             << "1,5" << false << false << 0.0;
    QTest::newRow("de decimal comma") << "de_DE"
                                      << "1,5" << false << true << 1.5;
    // German input is read strictly with its own decimal separator, so a point is rejected.
    QTest::newRow("de point is not the separator") << "de_DE"
                                                   << "1.5" << false << false << 0.0;
    QTest::newRow("letters") << "C"
                             << "abc" << false << false << 0.0;
    QTest::newRow("empty") << "C"
                           << "" << false << false << 0.0;
    QTest::newRow("zero") << "C"
                          << "0" << true << true << 0.0;
    // The whole text must be a number. A numeric prefix followed by letters fails both parsers,
    // just as empty text does.
    QTest::newRow("digits then letters") << "C"
                                         << "12a" << false << false << 0.0;
}

void TestNumberFormat::parse()
{
    QFETCH(QString, locale);
    QFETCH(QString, text);
    QFETCH(bool, isInteger);
    QFETCH(bool, isFloat);
    QFETCH(double, value);
    const auto integer = ParseInteger(text, QLocale(locale));
    const auto floating = ParseFloat(text, QLocale(locale));
    QCOMPARE(integer.has_value(), isInteger);
    QCOMPARE(floating.has_value(), isFloat);
    // The value is checked only for a parser that succeeded, since otherwise its optional is
    // empty. Integers are compared as double so both parsers can share one value column.
    if (isInteger)
        QCOMPARE(double(*integer), value);
    if (isFloat)
        QCOMPARE(*floating, value);
}

void TestNumberFormat::messages()
{
    // The offending text appears in single quotes inside a fixed sentence.
    QCOMPARE(NotAnIntegerMessage(QStringLiteral("abc")),
             QStringLiteral("'abc' is not a valid integer value."));
    QCOMPARE(NotAFloatMessage(QStringLiteral("abc")),
             QStringLiteral("'abc' is not a valid floating point value."));
}

QTEST_APPLESS_MAIN(TestNumberFormat)
#include "tst_NumberFormat.moc"
