/*
 * Keeps two flat tables of 65536 words, one for holding and one for input registers. A register
 * name is resolved through the map to a row: the row's type picks the table and its address picks
 * the first cell. Set and Get move a 32-bit value as two words, low word first, when the row is
 * marked 32-bit and is at least 4 long; otherwise they move one word. SetString and GetString pack
 * two Latin-1 characters into each word, high byte first.
 */
#include "sim/RegisterBank.h"

TRegisterBank::TRegisterBank(const TModbus& map) : FMap(map) {}

std::uint16_t* TRegisterBank::Cell(const TModBusRegister& row, int offset)
{
    // The cast wraps the sum into 0..65535, so the index always fits the 0x10000-entry tables. For
    // example, address 0xFFFF with offset 1 lands on cell 0.
    const auto address = static_cast<std::uint16_t>(row.FAddress + offset);
    return row.FType == mbrtHolding ? &FHolding[address] : &FInput[address];
}

std::uint16_t TRegisterBank::CellValue(const TModBusRegister& row, int offset) const
{
    const auto address = static_cast<std::uint16_t>(row.FAddress + offset);
    return row.FType == mbrtHolding ? FHolding[address] : FInput[address];
}

bool TRegisterBank::Set(const QString& field, std::int64_t value)
{
    const TModBusRegister* row = FMap.SelectField(field);
    if (!row)
        return false;
    const auto bits = static_cast<std::uint32_t>(value);
    // FLength is compared with 4, so it counts bytes and a 32-bit value spans two words. The cast
    // to 32 bits drops any higher bits of the int64. For example, 0x12345678 stores 0x5678 at the
    // address and 0x1234 at the next one.
    if (row->FData == mbdt32Bit && row->FLength >= 4) {
        *Cell(*row, 0) = static_cast<std::uint16_t>(bits & 0xFFFF); // low word at the lower address
        *Cell(*row, 1) = static_cast<std::uint16_t>(bits >> 16);
    } else {
        *Cell(*row, 0) = static_cast<std::uint16_t>(bits & 0xFFFF);
    }
    return true;
}

std::int64_t TRegisterBank::Get(const QString& field) const
{
    const TModBusRegister* row = FMap.SelectField(field);
    if (!row)
        return 0;
    if (row->FData == mbdt32Bit && row->FLength >= 4)
        return static_cast<std::int32_t>(CellValue(*row, 0) | (std::uint32_t(CellValue(*row, 1)) << 16));
    return CellValue(*row, 0);
}

bool TRegisterBank::SetString(const QString& field, const QString& text)
{
    const TModBusRegister* row = FMap.SelectField(field);
    if (!row)
        return false;
    // With truncate set, leftJustified pads with NUL or cuts to exactly FLength bytes. For
    // example, "AB" into a row of length 4 becomes 'A','B',0,0 and is stored as 0x4142, 0x0000.
    const QByteArray bytes = text.toLatin1().leftJustified(row->FLength, '\0', true);
    for (int i = 0; i < row->RegisterCount(); ++i)
        *Cell(*row, i) = static_cast<std::uint16_t>((uchar(bytes[2 * i]) << 8) | uchar(bytes[2 * i + 1]));
    return true;
}

QString TRegisterBank::GetString(const QString& field) const
{
    const TModBusRegister* row = FMap.SelectField(field);
    if (!row)
        return {};
    QString text;
    for (int i = 0; i < row->RegisterCount(); ++i) {
        const std::uint16_t word = CellValue(*row, i);
        for (std::uint16_t c : {std::uint16_t(word >> 8), std::uint16_t(word & 0xFF)}) {
            // Zero bytes are skipped wherever they occur, so padding disappears and a zero in the
            // middle also vanishes.
            if (c != 0)
                text += QChar(c);
        }
    }
    return text;
}
