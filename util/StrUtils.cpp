/*
 * Text helpers for register values: hex conversions that give 0 instead of failing, padding and
 * character removal, picking the Nth word using a set of 8-bit delimiter codes, bit tests, and
 * Printable, which escapes characters so that a message stays on one line. The functions share no
 * state. WordPosition finds where the Nth word starts, and ExtractWord reads from there to the
 * next delimiter.
 */
#include "util/StrUtils.h"

TCharSet MakeCharSet(const QString& chars)
{
    TCharSet set;
    for (QChar c : chars) {
        // Codes from 256 up cannot be held in the 256-bit set, so they are dropped; IsDelimiter
        // applies the same bound, so such a character is never a delimiter.
        if (c.unicode() < 256)
            set.set(c.unicode());
    }
    return set;
}

QString DelChars(const QString& S, QChar Ch)
{
    QString result = S;
    result.remove(Ch);
    return result;
}

QString MakeStr(QChar C, int N)
{
    // A count of zero or below gives an empty string rather than reaching the QString constructor.
    return N < 1 ? QString() : QString(N, C);
}

QString AddCharR(QChar C, const QString& S, int N)
{
    // Pads on the right up to N characters; a string that is already N long or longer comes back
    // unchanged, never cut.
    return S.size() >= N ? S : S + QString(N - S.size(), C);
}

QString Dec2Hex(std::int32_t N, int Digits)
{
    const auto bits = static_cast<std::uint32_t>(N);
    // Negative values always show all 32 bits, like the conversion the instruments' tools were built with.
    const int width = N < 0 ? 8 : Digits;
    // rightJustified only pads, so a value wider than the width keeps all its digits: 255 with
    // Digits 4 gives 00FF, 255 with Digits 1 gives FF, and -1 gives FFFFFFFF.
    return QString::number(bits, 16).toUpper().rightJustified(width, QLatin1Char('0'));
}

std::int32_t Hex2Dec(const QString& S)
{
    // The '$' is added only when absent, so both 1F and $1F are read. A sign must come before the
    // '$': in -1F the prefix makes $-1F, the '-' is then read as a digit, and the result is 0.
    const QString text = S.contains(QLatin1Char('$')) ? S : QLatin1Char('$') + S;
    qsizetype i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == QLatin1Char('-') || text[i] == QLatin1Char('+'))) {
        negative = text[i] == QLatin1Char('-');
        ++i;
    }
    if (i >= text.size() || text[i] != QLatin1Char('$'))
        return 0;
    ++i;
    if (i >= text.size())
        return 0;
    std::uint64_t value = 0;
    for (; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        int digit = -1;
        if (c >= u'0' && c <= u'9')
            digit = c - u'0';
        else if (c >= u'a' && c <= u'f')
            digit = c - u'a' + 10;
        else if (c >= u'A' && c <= u'F')
            digit = c - u'A' + 10;
        if (digit < 0)
            return 0;
        value = value * 16 + static_cast<std::uint64_t>(digit);
        // The bound is checked after every digit, so a ninth significant digit gives 0; leading
        // zeros keep the value small and are accepted.
        if (value > 0xFFFFFFFFull)
            return 0;
    }
    auto result = static_cast<std::uint32_t>(value);
    // Negation is done in unsigned arithmetic, so it wraps: -$10 gives 0xFFFFFFF0, which the cast
    // reads as -16, and $FFFFFFFF alone gives -1.
    if (negative)
        result = 0u - result;
    return static_cast<std::int32_t>(result);
}

bool IsHexText(const QString& text)
{
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (!((u >= u'0' && u <= u'9') || (u >= u'A' && u <= u'F') || (u >= u'a' && u <= u'f')))
            return false;
    }
    // The loop accepts an empty text, so emptiness is refused here.
    return !text.isEmpty();
}

bool CheckBit(std::uint16_t Value, std::uint8_t Bit)
{
    // Bits 16 and above are reported clear instead of shifting past the value's width.
    return Bit < 16 && ((Value >> Bit) & 1u) != 0;
}

QString Hex2StepMode(const QString& S)
{
    // Only these exact four-digit texts are known; any other text, including 1 without leading
    // zeros, gives an empty string.
    if (S == QLatin1String("0000"))
        return QStringLiteral("1-Step");
    if (S == QLatin1String("0001"))
        return QStringLiteral("1/2-Step");
    if (S == QLatin1String("0002"))
        return QStringLiteral("1/4-Step");
    if (S == QLatin1String("0003"))
        return QStringLiteral("1/16-Step");
    return {};
}

namespace {
bool IsDelimiter(QChar c, const TCharSet& delims)
{
    return c.unicode() < 256 && delims.test(c.unicode());
}
} // namespace

int WordPosition(int N, const QString& S, const TCharSet& WordDelims)
{
    int count = 0;
    qsizetype i = 0;
    while (i < S.size()) {
        while (i < S.size() && IsDelimiter(S[i], WordDelims))
            ++i;
        if (i >= S.size())
            break;
        ++count;
        if (count == N)
            return static_cast<int>(i) + 1;
        while (i < S.size() && !IsDelimiter(S[i], WordDelims))
            ++i;
    }
    return 0;
}

QString ExtractWord(int N, const QString& S, const TCharSet& WordDelims)
{
    const int position = WordPosition(N, S, WordDelims);
    if (position == 0)
        return {};
    // Scans from the word's first index to the next delimiter or the end; for position 6 in '  ab
    // cd' this yields cd.
    qsizetype end = position - 1;
    while (end < S.size() && !IsDelimiter(S[end], WordDelims))
        ++end;
    return S.mid(position - 1, end - (position - 1));
}

bool IsControlChar(QChar c)
{
    const char16_t u = c.unicode();
    return u < 0x20 || (u >= 0x7F && u <= 0x9F);
}

namespace {
// Characters that would break a message's line or hide from its reader.
bool NeedsEscape(char32_t code)
{
    switch (QChar::category(code)) {
    case QChar::Other_Control:
    case QChar::Other_Format:
    case QChar::Other_Surrogate:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
        return true;
    default:
        return false;
    }
}
} // namespace

QString Printable(const QString& text)
{
    QString shown;
    shown.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        char32_t code = c.unicode();
        qsizetype units = 1;
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            code = QChar::surrogateToUcs4(c, text[i + 1]);
            units = 2;
        }
        // Backslashes are doubled first, so the escapes added below can be told apart from the
        // same characters typed.
        if (code == U'\\')
            shown += QLatin1String("\\\\");
        else if (!NeedsEscape(code))
            shown += text.mid(i, units);
        else if (code <= 0xFF)
            shown += QStringLiteral("\\x%1").arg(uint(code), 2, 16, QLatin1Char('0'));
        else if (code <= 0xFFFF)
            shown += QStringLiteral("\\u%1").arg(uint(code), 4, 16, QLatin1Char('0'));
        else
            shown += QStringLiteral("\\U%1").arg(uint(code), 8, 16, QLatin1Char('0'));
        // Skips the low surrogate already taken with its pair.
        i += units - 1;
    }
    return shown;
}
