/*
 * QTest tables fix the behaviour of the string helpers: hex text to and from int, stripping and
 * padding, reading bits and bytes, naming step modes, splitting text on a delimiter set, and
 * escaping characters that cannot be shown. The dec2Hex slot feeds each produced text back through
 * Hex2Dec, so the same rows check that the two conversions undo each other. Rows with malformed or
 * out-of-range input matter as much as the ordinary ones, because they pin down that these helpers
 * answer with 0 or an empty string.
 */
#include "util/StrUtils.h"

#include <QTest>

class TestStrUtils : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void hex2Dec_data();
    void hex2Dec();
    void dec2Hex_data();
    void dec2Hex();
    void padding();
    void bitsAndBytes();
    void stepMode_data();
    void stepMode();
    void words_data();
    void words();
    void printable_data();
    void printable();
};

void TestStrUtils::hex2Dec_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("value");
    // Hex2Dec answers 0 for any text it rejects, so 0 serves both for the value zero and for
    // invalid input; the later rows rely on this.
    QTest::newRow("empty") << "" << 0;
    QTest::newRow("0F") << "0F" << 15;
    // A leading '$' is accepted as a hex marker, and letters may be lower case: $1f is 31.
    QTest::newRow("dollar lower") << "$1f" << 31;
    QTest::newRow("00C8") << "00C8" << 200;
    // Up to eight digits are read as 32 bits and reinterpreted as a signed int, so FFFFFFFF is -1
    // and 80000000 is the int minimum.
    QTest::newRow("all ones wraps") << "FFFFFFFF" << -1;
    QTest::newRow("80000000 wraps") << "80000000" << int(0x80000000u);
    QTest::newRow("not hex") << "G1" << 0;
    // Blanks are not trimmed, so a blank at either end makes the text invalid.
    QTest::newRow("leading blank") << " 1" << 0;
    QTest::newRow("trailing blank") << "1 " << 0;
    // Nine significant digits need 33 bits, and the result is 0.
    QTest::newRow("33 bits") << "100000000" << 0;
    QTest::newRow("lone dollar") << "$" << 0;
    // '$' is allowed only as a prefix. On its own or inside the text it makes the text invalid.
    QTest::newRow("dollar inside") << "1$F" << 0;
    QTest::newRow("32-bit answer") << "00011170" << 70000;
}

void TestStrUtils::hex2Dec()
{
    QFETCH(QString, text);
    QFETCH(int, value);
    QCOMPARE(Hex2Dec(text), value);
}

void TestStrUtils::dec2Hex_data()
{
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("digits");
    QTest::addColumn<QString>("text");
    // digits is a minimum width. Shorter results are zero-padded, and longer ones are never cut:
    // 70000 needs five digits, 11170.
    QTest::newRow("10/4") << 10 << 4 << "000A";
    QTest::newRow("70000/4 grows") << 70000 << 4 << "11170";
    // A negative value prints as its 32-bit two's complement, eight digits whatever width is asked
    // for, and Hex2Dec maps it back to -1.
    QTest::newRow("-1/4 two's complement") << -1 << 4 << "FFFFFFFF";
    QTest::newRow("255/2") << 255 << 2 << "FF";
    QTest::newRow("70000/8") << 70000 << 8 << "00011170";
    QTest::newRow("0/4") << 0 << 4 << "0000";
}

void TestStrUtils::dec2Hex()
{
    QFETCH(int, value);
    QFETCH(int, digits);
    QFETCH(QString, text);
    QCOMPARE(Dec2Hex(value, digits), text);
    // Round trip: every row's text must parse back to the value it came from, the negative row
    // included.
    QCOMPARE(Hex2Dec(text), value);
}

void TestStrUtils::padding()
{
    // DelChars removes every occurrence of the character, not just those at the ends.
    QCOMPARE(DelChars(":0F03:", QLatin1Char(':')), QStringLiteral("0F03"));
    QCOMPARE(MakeStr(QLatin1Char('x'), 3), QStringLiteral("xxx"));
    QCOMPARE(MakeStr(QLatin1Char('x'), 0), QString());
    // A count of zero or less gives an empty string rather than failing.
    QCOMPARE(MakeStr(QLatin1Char('x'), -2), QString());
    // AddCharR pads on the right only up to the requested length. A string already longer comes
    // back unchanged.
    QCOMPARE(AddCharR(QLatin1Char('0'), QStringLiteral("0123456789"), 4), QStringLiteral("0123456789"));
    QCOMPARE(AddCharR(QLatin1Char('.'), QStringLiteral("AB"), 5), QStringLiteral("AB..."));
}

void TestStrUtils::bitsAndBytes()
{
    // Bits are counted from 0 at the least significant end. 5 is binary 101, so bits 0 and 2 are
    // set and bit 1 is clear.
    QVERIFY(CheckBit(5, 0));
    QVERIFY(!CheckBit(5, 1));
    QVERIFY(CheckBit(5, 2));
    QVERIFY(CheckBit(0x8000, 15));
    // Bit 16 lies above the sixteen set bits of 0xFFFF and reads as clear.
    QVERIFY(!CheckBit(0xFFFF, 16));
    // The nibble macros look only at the low byte 0x34, giving 3 and 4. The byte macros split the
    // 16-bit value into 0x12 and 0x34.
    QCOMPARE(HIGH_NIBBLE(0x1234), 3);
    QCOMPARE(LOW_NIBBLE(0x1234), 4);
    QCOMPARE(HIGH_BYTE(0x1234), 0x12);
    QCOMPARE(LOW_BYTE(0x1234), 0x34);
}

void TestStrUtils::stepMode_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("mode");
    QTest::newRow("0000") << "0000"
                          << "1-Step";
    QTest::newRow("0001") << "0001"
                          << "1/2-Step";
    QTest::newRow("0002") << "0002"
                          << "1/4-Step";
    QTest::newRow("0003") << "0003"
                          << "1/16-Step";
    // A one-character code gives an empty name even for a known value, so both the length and the
    // value decide. 0004 lies past the four named modes and also gives an empty name.
    QTest::newRow("short 0") << "0"
                             << "";
    QTest::newRow("short 3") << "3"
                             << "";
    QTest::newRow("0004") << "0004"
                          << "";
}

void TestStrUtils::stepMode()
{
    QFETCH(QString, text);
    QFETCH(QString, mode);
    QCOMPARE(Hex2StepMode(text), mode);
}

void TestStrUtils::words_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("n");
    QTest::addColumn<int>("position");
    QTest::addColumn<QString>("word");
    // Positions are 1-based and point at a word's first character. In this line AB starts at 3, C
    // at 8 and 100 at 11.
    const QString line = QStringLiteral("  AB   C  100");
    QTest::newRow("word 1") << line << 1 << 3 << "AB";
    QTest::newRow("word 2") << line << 2 << 8 << "C";
    QTest::newRow("word 3") << line << 3 << 11 << "100";
    // A word number past the last word, word number 0, or empty text all give position 0 and an
    // empty word.
    QTest::newRow("word 4 missing") << line << 4 << 0 << "";
    QTest::newRow("word 0") << line << 0 << 0 << "";
    QTest::newRow("empty text") << "" << 1 << 0 << "";
    // Only characters in the set act as delimiters, so a tab stays inside the word.
    QTest::newRow("tab is part of a word") << "MOVE\t1 2" << 1 << 1 << "MOVE\t1";
    // U+2003 is a wide space outside Latin-1 and is never in the set, so a, U+2003 and b form one
    // word. c, at position 5, is the second word.
    QTest::newRow("non-Latin-1 never delimits") << QString::fromUtf8("a\u2003b c") << 2 << 5 << "c";
}

void TestStrUtils::words()
{
    QFETCH(QString, text);
    QFETCH(int, n);
    QFETCH(int, position);
    QFETCH(QString, word);
    // The delimiter set is built from a string, and here only the plain blank separates words.
    const TCharSet blank = MakeCharSet(QStringLiteral(" "));
    QCOMPARE(WordPosition(n, text, blank), position);
    QCOMPARE(ExtractWord(n, text, blank), word);
}

void TestStrUtils::printable_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");
    QTest::newRow("plain") << "u16_NumX"
                           << "u16_NumX";
    // Printable leaves every character that can be shown as it is, including Latin-1 letters,
    // other scripts and characters beyond the BMP.
    QTest::newRow("Latin-1 kept") << QString::fromUtf8("25 \u00B5l") << QString::fromUtf8("25 \u00B5l");
    QTest::newRow("beyond Latin-1 kept")
        << QString::fromUtf8("\u6C5F\U0001F600") << QString::fromUtf8("\u6C5F\U0001F600");
    // Control characters become \x followed by two lower-case hex digits, so a trailing line feed
    // shows up in the text instead of breaking the line.
    QTest::newRow("trailing line feed") << "000C\n"
                                        << "000C\\x0a";
    QTest::newRow("carriage return") << "1\r5"
                                     << "1\\x0d5";
    QTest::newRow("tab") << "MOVE\tX"
                         << "MOVE\\x09X";
    QTest::newRow("NUL") << QStringLiteral("a") + QChar(u'\0') + QStringLiteral("b") << "a\\x00b";
    // DEL and the C1 range are escaped as well, still in the \x form because they fit in one byte.
    QTest::newRow("DEL and C1 next line") << QString::fromUtf8("\x7F\u0085") << "\\x7f\\x85";
    QTest::newRow("line separator") << QString::fromUtf8("a\u2028b") << "a\\u2028b";
    QTest::newRow("paragraph separator") << QString::fromUtf8("a\u2029b") << "a\\u2029b";
    QTest::newRow("right-to-left override") << QString::fromUtf8("\u202E00012") << "\\u202e00012";
    QTest::newRow("format character beyond the BMP") << QString::fromUtf8("a\U000E0001") << "a\\U000e0001";
    // A lone surrogate is escaped as its code unit rather than dropped.
    QTest::newRow("lone surrogate") << QString(QChar(char16_t(0xD800))) << "\\ud800";
    // A backslash typed is told from an escape.
    QTest::newRow("backslash") << "Ser\\x0aial"
                               << "Ser\\\\x0aial";
}

void TestStrUtils::printable()
{
    QFETCH(QString, text);
    QFETCH(QString, shown);
    QCOMPARE(Printable(text), shown);
}

QTEST_APPLESS_MAIN(TestStrUtils)
#include "tst_StrUtils.moc"
