// The detector's values: the scan block decoder, the curve the chart draws, the shown forms and the raw
// fields of the printed protocol.
#include "modbus/Modbus.h"
#include "panels/core/K6040Values.h"

#include <QTest>

// Qt Test runs each private slot below as a test function. A slot named X_data supplies the rows
// that X is run once for, and X reads each row back with QFETCH.
class TestK6040Values : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void scanBlock_data();
    void scanBlock();
    void blockRequests();
    void scanCurve();
    void scanProgramFillsItsRow();
    void shownForms_data();
    void shownForms();
    void integrationTimeWritten_data();
    void integrationTimeWritten();
    void rawFields_data();
    void rawFields();
};

void TestK6040Values::initTestCase()
{
    // Every text compared below uses a point as the decimal separator, so the default locale
    // starts as C. Slots that switch the locale set it back to C before they compare.
    QLocale::setDefault(QLocale::c());
}

void TestK6040Values::scanBlock_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QStringList>("values");
    // plotted is what PlotValue gives for each decoded text: the value as a number, or 0 where the
    // text is empty or the value is negative as a signed 32-bit integer. In the first row that is
    // C3D4A1B2, FFFFFFFF and FFFF0000, while 00010000 gives 65536.
    QTest::addColumn<QList<double>>("plotted");
    // The detector's documented block answer: each value low word first.
    QTest::newRow("documented block")
        << "0F0410A1B2C3D400000001FFFFFFFF0000FFFF??"
        << QStringList{"C3D4A1B2", "00010000", "FFFFFFFF", "FFFF0000"} << QList<double>{0, 65536, 0, 0};
    QTest::newRow("lower-case digits, real LRC")
        << "0F0410a1b2000000020000000300000004000081"
        << QStringList{"0000A1B2", "00000002", "00000003", "00000004"} << QList<double>{41394, 2, 3, 4};
    // An empty answer, as after a time-out, still gives four texts, each empty, so the four values
    // can be indexed without a size check.
    QTest::newRow("time-out: empty") << "" << QStringList{"", "", "", ""} << QList<double>{0, 0, 0, 0};
    // Function 84 is the exception form of 04. Like an answer with function 03, or one cut off
    // after its first value, it decodes to nothing at all, not even the digits that are present.
    QTest::newRow("exception answer")
        << "0F840271" << QStringList{"", "", "", ""} << QList<double>{0, 0, 0, 0};
    QTest::newRow("holding register answer") << "0F0310A1B2C3D400000001FFFFFFFF0000FFFF??"
                                             << QStringList{"", "", "", ""} << QList<double>{0, 0, 0, 0};
    QTest::newRow("cut answer") << "0F0410A1B2C3D4" << QStringList{"", "", "", ""}
                                << QList<double>{0, 0, 0, 0};
}

void TestK6040Values::scanBlock()
{
    QFETCH(QString, answer);
    QFETCH(QStringList, values);
    QFETCH(QList<double>, plotted);
    // DecodeScanBlock gives one text of eight upper-case hex digits per 32-bit value, and
    // PlotValue is then applied to each of those texts.
    const QStringList decoded = K6040::DecodeScanBlock(answer);
    QCOMPARE(decoded, values);
    QList<double> plots;
    for (const QString& text : decoded)
        plots << K6040::PlotValue(text);
    QCOMPARE(plots, plotted);
}

void TestK6040Values::blockRequests()
{
    const TMBK6040 map;
    // Each request reads eight input registers (function 04, count 0008), which hold four values.
    // Block k starts at 0x00BA + 8k, so block 1 starts at 0x00C2 and block 152 at 186 + 1216 =
    // 1402, which is 0x057A.
    QCOMPARE(K6040::ScanBlockRequest(map, 0), QStringLiteral(":0F0400BA0008??"));
    QCOMPARE(K6040::ScanBlockRequest(map, 1), QStringLiteral(":0F0400C20008??"));
    // The last block ends at input register 1409, the end of u32_Scan_Data_3.
    QCOMPARE(K6040::ScanBlockRequest(map, 152), QStringLiteral(":0F04057A0008??"));
    QCOMPARE(0x57A + 8 - 1, 1409);
    // Blocks are named ScanBuffer_ followed by their index. ScanBlockOf reads that index back, and
    // gives nullopt past 152 or for a register name such as u32_Scan_Data_1.
    QCOMPARE(K6040::ScanBlockField(152), QStringLiteral("ScanBuffer_152"));
    QCOMPARE(K6040::ScanBlockOf("ScanBuffer_17"), std::optional<int>(17));
    QCOMPARE(K6040::ScanBlockOf("ScanBuffer_153"), std::nullopt);
    QCOMPARE(K6040::ScanBlockOf("u32_Scan_Data_1"), std::nullopt);
}

void TestK6040Values::scanCurve()
{
    QStringList texts;
    // The 153 blocks of four values make 612 values. Value k is written as its own index in eight
    // hex digits, so each point's y shows which value it came from.
    for (int k = 0; k < K6040::ScanValues; ++k)
        texts << QStringLiteral("%1").arg(k, 8, 16, QLatin1Char('0')).toUpper();
    texts[3] = QString();                  // a block that was not answered
    texts[4] = QStringLiteral("80000000"); // negative as a 32-bit value
    const QList<QPointF> curve = K6040::ScanCurve(texts);
    // Wavelengths run from 190 to 800 nm in steps of 1, which makes 611 of them, and value k is
    // plotted at x = 190 + k. Value 5 lands at 195 and value 610 at 800, and value 611 is left
    // out. Empty and negative texts keep their point and plot at 0.
    QCOMPARE(curve.size(), 611);
    QCOMPARE(curve.first(), QPointF(190, 0));
    QCOMPARE(curve[3].y(), 0.0);
    QCOMPARE(curve[4].y(), 0.0);
    QCOMPARE(curve[5], QPointF(195, 5));
    QCOMPARE(curve.last(), QPointF(800, 610)); // the 612th value has no wavelength
    // A shorter list gives one point per value, without padding to the full range.
    QCOMPARE(K6040::ScanCurve(texts.mid(0, 10)).size(), 10);
}

void TestK6040Values::scanProgramFillsItsRow()
{
    // First 190 nm, last 800 nm, step 1, and the row's fourth word: all four registers, 16 digits.
    QCOMPARE(K6040::ScanProgram(), QStringLiteral("00BE032000010000"));
    const TMBK6040 map;
    const TModBusRequest request =
        map.Build_Register_String(mbaWrite, "u64_ScanProgToModify", K6040::ScanProgram());
    // The write uses function 10 at register 0x00E8, with count 0004 and byte count 08, followed
    // by the 16 digits of the program.
    QCOMPARE(request.Frame, QStringLiteral(":0F1000E800040800BE032000010000??"));
    // The 12 digits of three words do not fill the row and are refused, never sent with a lying count.
    QVERIFY(!map.Build_Register_String(mbaWrite, "u64_ScanProgToModify", "00BE03200001").Ok());
}

void TestK6040Values::shownForms_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("what");
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("shown");
    // Runtime values are seconds, shown as hours with one decimal. For example, 5400 / 3600 = 1.5,
    // 5000 / 3600 = 1.388… which shows as 1.4, and 3090600 / 3600 = 858.5.
    QTest::newRow("runtime 5400 s") << "C"
                                    << "runtime" << 5400 << "1.5";
    QTest::newRow("runtime 5000 s") << "C"
                                    << "runtime" << 5000 << "1.4";
    QTest::newRow("runtime 0") << "C"
                               << "runtime" << 0 << "0.0";
    QTest::newRow("runtime, German separator") << "de_DE"
                                               << "runtime" << 3090600 << "858,5";
    // Four significant digits: a runtime of thousands of hours loses its tenths.
    QTest::newRow("runtime 1234.5 h") << "C"
                                      << "runtime" << 4444200 << "1235.0";
    // Absorbance is the value divided by 1000 with six decimals, so 2500 gives 2.500000 and -12
    // gives -0.012000. Integration time is the value divided by 10 with one decimal, so 125 gives
    // 12.5.
    QTest::newRow("absorbance 2500") << "C"
                                     << "absorbance" << 2500 << "2.500000";
    QTest::newRow("absorbance negative") << "C"
                                         << "absorbance" << -12 << "-0.012000";
    QTest::newRow("absorbance, German separator") << "de_DE"
                                                  << "absorbance" << 2500 << "2,500000";
    QTest::newRow("integration 125") << "C"
                                     << "integration" << 125 << "12.5";
    QTest::newRow("integration 0") << "C"
                                   << "integration" << 0 << "0.0";
    QTest::newRow("integration, German separator") << "de_DE"
                                                   << "integration" << 75 << "7,5";
}

void TestK6040Values::shownForms()
{
    QFETCH(QString, locale);
    QFETCH(QString, what);
    QFETCH(int, value);
    QFETCH(QString, shown);
    // The row's locale becomes the default, since the text functions format with the default
    // locale. It is set back to C before QCOMPARE, which returns on a mismatch, so a failing row
    // cannot leave de_DE in place for the rows after it.
    QLocale::setDefault(QLocale(locale));
    QString text;
    if (what == QLatin1String("runtime"))
        text = K6040::RuntimeHoursText(value);
    else if (what == QLatin1String("absorbance"))
        text = K6040::AbsorbanceText(value);
    else
        text = K6040::IntegrationTimeText(value);
    QLocale::setDefault(QLocale::c());
    QCOMPARE(text, shown);
}

void TestK6040Values::integrationTimeWritten_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<qint64>("value");
    // The nearest integer, halves to the even neighbour.
    QTest::newRow("12.25 -> 122 (007A)") << "12.25" << qint64(0x7A);
    QTest::newRow("7.5 -> 75 (004B)") << "7.5" << qint64(0x4B);
    QTest::newRow("12.35 -> 124") << "12.35" << qint64(124);
    QTest::newRow("blanks around") << " 20 " << qint64(200);
    // 6553.5 is 65535 tenths, the most a 16-bit register holds. 6553.6, which would be 65536, is
    // refused below.
    QTest::newRow("the register's top") << "6553.5" << qint64(0xFFFF);
}

void TestK6040Values::integrationTimeWritten()
{
    QFETCH(QString, text);
    QFETCH(qint64, value);
    QCOMPARE(K6040::IntegrationTimeRegister(text), std::optional<qint64>(value));
    // Not a number, or beyond the register, checked before anything becomes an integer.
    for (const char* refused : {"abc", "6553.6", "-0.1", "1e30", "-1e30", "nan", "inf"})
        QVERIFY2(!K6040::IntegrationTimeRegister(QLatin1String(refused)), refused);
}

void TestK6040Values::rawFields_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("raw");
    QTest::addColumn<QString>("printed");
    // A word prints as four upper-case hex digits: 22000 is 0x55F0 and 7550 is 0x1D7E. Register
    // digits, when given, are printed in place of the shown value, upper-cased and padded to four
    // digits.
    QTest::newRow("span 22000") << "word"
                                << "22000"
                                << ""
                                << "55F0";
    QTest::newRow("zero 7550") << "word"
                               << "7550"
                               << ""
                               << "1D7E";
    QTest::newRow("register digits win") << "word"
                                         << "22000"
                                         << "55f0"
                                         << "55F0";
    QTest::newRow("short digits padded") << "word"
                                         << ""
                                         << "7D"
                                         << "007D";
    // An integration time is rebuilt as tenths, so 12.5 becomes 125, printed as 007D. This holds
    // whether it was typed with a point or, in a German record, with a comma.
    QTest::newRow("integration 12.5") << "integration"
                                      << "12.5"
                                      << ""
                                      << "007D";
    QTest::newRow("integration 12,5 of a German record") << "integration"
                                                         << "12,5"
                                                         << ""
                                                         << "007D";
    // 1255 shows as 126.0 in three significant digits: only the register's digits give it back.
    QTest::newRow("integration 126.0 from its register") << "integration"
                                                         << "126.0"
                                                         << "04E7"
                                                         << "04E7";
    // Rebuilt from 126.0, the value becomes 1260, printed as 04EC, not the register's 1255 (04E7).
    QTest::newRow("integration 126.0 rebuilt") << "integration"
                                               << "126.0"
                                               << ""
                                               << "04EC";
    // A long prints as eight digits. A runtime given in hours becomes seconds: 1.4 h is 5040 s,
    // printed as 000013B0, whereas the register held 5000 (00001388).
    QTest::newRow("energy 85") << "long"
                               << "85"
                               << ""
                               << "00000055";
    // The runtime rebuilt from its rounded hours is only good to 0.1 h: 5000 s shows as 1.4 h.
    QTest::newRow("runtime from hours") << "runtime"
                                        << "1.4"
                                        << ""
                                        << "000013B0";
    QTest::newRow("runtime from its register") << "runtime"
                                               << "1.4"
                                               << "00001388"
                                               << "00001388";
    // Empty shown and raw texts, or a shown text that is not a number, print as an empty field.
    QTest::newRow("nothing to print") << "word"
                                      << ""
                                      << ""
                                      << "";
    QTest::newRow("not a number") << "long"
                                  << "abc"
                                  << ""
                                  << "";
    // A shown value the register cannot hold rebuilds nothing, rather than digits of another register.
    QTest::newRow("word 65535") << "word"
                                << "65535"
                                << ""
                                << "FFFF";
    // A word takes 0 to 65535 only. A long takes up to 4294967295, and -1 prints as its 32-bit
    // two's complement, FFFFFFFF.
    QTest::newRow("word 65536") << "word"
                                << "65536"
                                << ""
                                << "";
    QTest::newRow("word -1") << "word"
                             << "-1"
                             << ""
                             << "";
    QTest::newRow("word 1e19") << "word"
                               << "1e19"
                               << ""
                               << "";
    QTest::newRow("word -1e19") << "word"
                                << "-1e19"
                                << ""
                                << "";
    QTest::newRow("integration 6553.6") << "integration"
                                        << "6553.6"
                                        << ""
                                        << "";
    QTest::newRow("long -1 as the panel shows FFFFFFFF") << "long"
                                                         << "-1"
                                                         << ""
                                                         << "FFFFFFFF";
    QTest::newRow("long 4294967295") << "long"
                                     << "4294967295"
                                     << ""
                                     << "FFFFFFFF";
    QTest::newRow("long 4294967296") << "long"
                                     << "4294967296"
                                     << ""
                                     << "";
    QTest::newRow("runtime 1e19 hours") << "runtime"
                                        << "1e19"
                                        << ""
                                        << "";
    QTest::newRow("runtime -1e19 hours") << "runtime"
                                         << "-1e19"
                                         << ""
                                         << "";
    QTest::newRow("nan") << "long"
                         << "nan"
                         << ""
                         << "";
    QTest::newRow("inf") << "runtime"
                         << "inf"
                         << ""
                         << "";
    // Raw digits longer than the register are not printed as given. The field holds four digits,
    // 000C, which is 12 as a word.
    QTest::newRow("digits too long for the register") << "word"
                                                      << "12"
                                                      << "0000000C"
                                                      << "000C";
}

void TestK6040Values::rawFields()
{
    QFETCH(QString, kind);
    QFETCH(QString, shown);
    QFETCH(QString, raw);
    QFETCH(QString, printed);
    // A comma in the shown text marks a German record, so German becomes the default locale for
    // parsing it; the other rows parse under C. The locale is restored before the compare, as in
    // shownForms.
    if (shown.contains(QLatin1Char(',')))
        QLocale::setDefault(QLocale(QLocale::German));
    const K6040::TRawField field{shown, raw};
    QString result;
    if (kind == QLatin1String("word"))
        result = K6040::RawWord(field);
    else if (kind == QLatin1String("integration"))
        result = K6040::RawIntegrationTime(field);
    else if (kind == QLatin1String("long"))
        result = K6040::RawLong(field);
    else
        result = K6040::RawRuntime(field);
    QLocale::setDefault(QLocale::c());
    QCOMPARE(result, printed);
}

QTEST_GUILESS_MAIN(TestK6040Values)
#include "tst_K6040Values.moc"
