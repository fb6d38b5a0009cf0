// Conversions between register texts and numbers, bit and byte picking, and word splitting.
// None of them fails: text that is not a number converts to 0, as the instruments' tools always did.
#pragma once

#include <QString>

#include <bitset>
#include <cstdint>

// A set of 8-bit character codes; characters above 255 are never members.
using TCharSet = std::bitset<256>;

TCharSet MakeCharSet(const QString& chars);

QString DelChars(const QString& S, QChar Ch);
QString MakeStr(QChar C, int N);
QString AddCharR(QChar C, const QString& S, int N);

// At least Digits upper-case hex digits; a negative N is shown as its 32-bit two's complement.
QString Dec2Hex(std::int32_t N, int Digits);
// Hexadecimal text to a 32-bit signed value; 80000000..FFFFFFFF wrap to negative. 0 when invalid.
std::int32_t Hex2Dec(const QString& S);

// True when the text is one or more hexadecimal digits (either case) and nothing else.
bool IsHexText(const QString& text);

// `text` as a message quotes it, so that the message stays one line and shows what the text holds: control
// characters (C0, DEL, C1) as \xNN; line and paragraph separators, invisible format characters (bidirectional
// controls among them) and lone surrogates as \uNNNN (\UNNNNNNNN beyond the BMP); a backslash as \\, so
// that an escape can never be confused with the same characters typed.
QString Printable(const QString& text);
// Whether `c` is a control character: C0, DEL or C1.
bool IsControlChar(QChar c);

bool CheckBit(std::uint16_t Value, std::uint8_t Bit);

constexpr std::uint8_t HIGH_BYTE(std::uint16_t W)
{
    return static_cast<std::uint8_t>(W >> 8);
}
constexpr std::uint8_t LOW_BYTE(std::uint16_t W)
{
    return static_cast<std::uint8_t>(W & 0xFF);
}
// Upper nibble of the low byte, as the motor status bytes use it.
constexpr std::uint8_t HIGH_NIBBLE(std::uint16_t W)
{
    return static_cast<std::uint8_t>((W >> 4) & 0x0F);
}
constexpr std::uint8_t LOW_NIBBLE(std::uint16_t W)
{
    return static_cast<std::uint8_t>(W & 0x0F);
}

QString Hex2StepMode(const QString& S);

int WordPosition(int N, const QString& S, const TCharSet& WordDelims);
QString ExtractWord(int N, const QString& S, const TCharSet& WordDelims);
