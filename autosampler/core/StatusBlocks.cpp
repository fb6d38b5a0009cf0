/*
 * Decodes the hex digit strings of the status and position blocks into the records the status
 * column shows. Three helpers slice the string by digit positions counted from 1: Digits takes a
 * substring, Word reads four digits as a 16-bit value, and Swapped32 puts the high word of a
 * 32-bit value first before it is converted. Each decoder reads fixed offsets only, so a short
 * string only gives shorter or empty slices.
 */
#include "autosampler/core/StatusBlocks.h"

#include "util/NumberFormat.h"
#include "util/StrUtils.h"
#include "util/Units.h"

namespace {

// Digits `first` to `first + count - 1`, counted from 1 as the controller's documentation counts them.
QString Digits(const QString& data, int first, int count)
{
    // QString::mid takes a 0-based position, hence `first - 1`; past the end of the string it
    // returns an empty string.
    return data.mid(first - 1, count);
}

// The eight digits of the 32-bit value that starts at digit `first`, high word first: the block has the
// low word first.
QString Swapped32(const QString& data, int first)
{
    // Example: the digits "00010000" at `first` = 1 (low word 0001, high word 0000) become
    // "00000001", which is 1.
    return Digits(data, first + 4, 4) + Digits(data, first, 4);
}

std::uint16_t Word(const QString& data, int first)
{
    return static_cast<std::uint16_t>(Hex2Dec(Digits(data, first, 4)));
}

} // namespace

int SensorBit(TAxis axis)
{
    // Indexed by axis code. Bits 2, 4, 7, 8 and 9 belong to no axis here, and bit 12 is the vial
    // sensor.
    static const int bits[AxisCount] = {
        3,  // Y
        10, // air needle
        11, // injection needle
        0,  // X
        1,  // injection valve
        5,  // syringe
        6,  // syringe valve
    };
    return bits[axis];
}

TK7180StatusBlock DecodeStatusRegs(const QString& data)
{
    TK7180StatusBlock block;
    // The two counters take digits 1 to 16. The cast to std::uint32_t keeps a counter above 2^31
    // positive in the text.
    block.CyclesI = QString::number(static_cast<std::uint32_t>(Hex2Dec(Swapped32(data, 1))));
    block.CyclesS = QString::number(static_cast<std::uint32_t>(Hex2Dec(Swapped32(data, 9))));
    // Digits 17 to 20 are not decoded. The temperature word is in tenths and is formatted to one
    // decimal.
    block.Temperature = FormatFixed(Units::FromRegister(Word(data, 21), Units::TenthsPerUnit), 4, 1);
    const std::uint16_t sensors = Word(data, 25);
    for (int axis = 0; axis < AxisCount; ++axis)
        block.SensorOn[axis] = CheckBit(sensors, std::uint8_t(SensorBit(TAxis(axis))));
    block.VialSensorOn = CheckBit(sensors, VialSensorBit);
    block.InstalledRack = Digits(data, 29, 4);
    const std::uint16_t motors = Word(data, 33);
    for (int axis = 0; axis < AxisCount; ++axis)
        block.MotorIdle[axis] = CheckBit(motors, std::uint8_t(axis));
    const std::uint16_t io = Word(data, 37);
    for (int bit = 0; bit < DigitalIOCount; ++bit)
        block.DigitalIO[bit] = CheckBit(io, std::uint8_t(bit));
    return block;
}

TK7180PositionBlock DecodePositionRegs(const QString& data)
{
    TK7180PositionBlock block;
    auto needle = [&data](int first) {
        // The needle positions are 32-bit values at digits 1, 9 and 17, and X and Y are 16-bit
        // words at 25 and 29. The two valve entries of Position are never set here.
        return FormatFixed(AutosamplerUnits::NeedleMm(Hex2Dec(Swapped32(data, first))), 6, 1);
    };
    auto xy = [&data](int first) { return FormatFixed(AutosamplerUnits::XYMm(Word(data, first)), 6, 1); };
    block.Position[axS] = needle(1);
    block.Position[axNA] = needle(9);
    block.Position[axNI] = needle(17);
    block.Position[axX] = xy(25);
    block.Position[axY] = xy(29);
    block.SyringeValve =
        Digits(data, 33, 4) == QLatin1String("0000") ? QStringLiteral("WASH") : QStringLiteral("NEEDLE");
    block.InjectionValve =
        Digits(data, 37, 4) == QLatin1String("0000") ? QStringLiteral("INJECT") : QStringLiteral("LOAD");
    return block;
}
