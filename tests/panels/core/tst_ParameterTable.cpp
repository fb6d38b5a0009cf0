// Typed values become register values only when they fit, checked in the units they were typed in: no
// number, however large, NaN or infinite, reaches a conversion to an integer.
#include "panels/core/ParameterTable.h"

#include <QTest>

namespace {

// A scaled row: the typed value times 1000 gives the register value, shown with three decimals. So
// the register's 0 to 65535 reads as 0.000 to 65.535.
constexpr TParameterRow HeadConstant{
    "Pump_HeadConstant", "EHeadConstant", "Head Constant (Flow):", TValueKind::Scaled, 1000, 3};
// An integer row with factor 1 and no decimals, whose range texts put " ppm" after each number.
constexpr TParameterRow Threshold{"u16_GasSensorAlarmThresholdPPM",
                                  "ESensorThreshold",
                                  "Sensing Threshold:",
                                  TValueKind::Integer,
                                  1,
                                  0,
                                  " ppm"};

} // namespace

class TestParameterTable : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void typedValues_data();
    void typedValues();
};

void TestParameterTable::typedValues_data()
{
    QTest::addColumn<bool>("scaled");
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("text");
    QTest::addColumn<qint64>("value"); // -1: refused
    QTest::addColumn<QString>("refusal");
    // Range texts quote the label without its colon and the value as it was typed, so 1e30 appears
    // as 1e30 and not as a rounded number.
    const QString headRange = "\"Head Constant (Flow)\": %1 is out of range (0.000 to 65.535).";
    QTest::newRow("1e30") << true << "C"
                          << "1e30" << qint64(-1) << headRange.arg("1e30");
    QTest::newRow("-1e30") << true << "C"
                           << "-1e30" << qint64(-1) << headRange.arg("-1e30");
    // NaN, infinity, a comma under the C locale and an integer beyond 64 bits give no range text.
    // They set NotANumber instead.
    QTest::newRow("nan") << true << "C"
                         << "nan" << qint64(-1) << QString();
    QTest::newRow("inf") << true << "C"
                         << "inf" << qint64(-1) << QString();
    QTest::newRow("70") << true << "C"
                        << "70" << qint64(-1) << headRange.arg("70");
    QTest::newRow("65.535") << true << "C"
                            << "65.535" << qint64(65535) << QString();
    // 65.5354 gives 65535.4, which rounds to 65535 and is kept, even though it is above 65.535 as
    // typed. 65.536 gives 65536 and is refused. In the same way, -0.0004 rounds to 0 and is kept.
    QTest::newRow("65.5354 rounds into the register") << true << "C"
                                                      << "65.5354" << qint64(65535) << QString();
    QTest::newRow("65.536") << true << "C"
                            << "65.536" << qint64(-1) << headRange.arg("65.536");
    QTest::newRow("-0.0004 rounds to 0") << true << "C"
                                         << "-0.0004" << qint64(0) << QString();
    QTest::newRow("1,5 in a comma locale") << true << "de_DE"
                                           << "1,5" << qint64(1500) << QString();
    QTest::newRow("1,5 in a point locale") << true << "C"
                                           << "1,5" << qint64(-1) << QString();
    QTest::newRow("integer too large")
        << false << "C"
        << "70000" << qint64(-1) << "\"Sensing Threshold\": 70000 ppm is out of range (0 to 65535 ppm).";
    // The ends as they may be typed: the parser refuses group separators.
    QTest::newRow("range ends without group separators")
        << false << "en_US"
        << "70000" << qint64(-1) << "\"Sensing Threshold\": 70000 ppm is out of range (0 to 65535 ppm).";
    // The range ends are written in the parsing locale, so de_DE shows 0,000 to 65,535.
    QTest::newRow("range ends in a comma locale")
        << true << "de_DE"
        << "70" << qint64(-1) << "\"Head Constant (Flow)\": 70 is out of range (0,000 to 65,535).";
    QTest::newRow("integer beyond 64 bits") << false << "C"
                                            << "99999999999999999999" << qint64(-1) << QString();
    QTest::newRow("integer largest") << false << "C"
                                     << "65535" << qint64(65535) << QString();
}

void TestParameterTable::typedValues()
{
    QFETCH(bool, scaled);
    QFETCH(QString, locale);
    QFETCH(QString, text);
    QFETCH(qint64, value);
    QFETCH(QString, refusal);
    const TTypedRegister typed =
        TypedRegisterValue(scaled ? HeadConstant : Threshold, text, false, QLocale(locale));
    // A value of 0 or more means the text was accepted. A refusal with no value means it was out
    // of range. Neither means the text did not parse as a number.
    if (value >= 0) {
        QVERIFY2(!typed.NotANumber && typed.Refusal.isEmpty(), qPrintable(typed.Refusal));
        QCOMPARE(typed.Value, value);
    } else if (refusal.isEmpty()) {
        QVERIFY(typed.NotANumber); // the conversion-error box
    } else {
        QVERIFY(!typed.NotANumber);
        QCOMPARE(typed.Refusal, refusal);
    }
}

QTEST_GUILESS_MAIN(TestParameterTable)
#include "tst_ParameterTable.moc"
