/*
 * Converts detector register values to and from the texts the panel shows and the protocol prints,
 * and builds and decodes the reads of the scan buffer. A shown number passes ShownNumber, then
 * RegisterValue scales it, checks the range and rounds it half to even. Rebuilt prefers the
 * record's own hex digits and only falls back to rebuilding them from the shown value. Block names
 * and requests map a block index to a field name and to a read of 8 input registers, and
 * DecodeScanBlock and ScanCurve turn the answers into the texts and points the chart plots.
 */
#include "panels/core/K6040Values.h"

#include "modbus/Modbus.h"
#include "util/NumberFormat.h"
#include "util/StrUtils.h"

#include <QLocale>

namespace K6040 {

namespace {

// ScanBlockField and ScanBlockOf both use this prefix, so a name built by one is parsed back by
// the other.
const QLatin1String BlockPrefix("ScanBuffer_");

// Answer layout: slave (2), function (2), byte count (2), then the data digits.
constexpr int DataStart = 6;
// Each 32-bit value is two 16-bit registers of 4 hex digits each.
constexpr int ValueDigits = 8;

// Example: 12.25 at scale 10 gives 122.5, which lies inside 0 to 65535 for 4 digits and rounds
// half to even to 122.
std::optional<qint64> RegisterValue(double value, double scale, int digits)
{
    const double scaled = value * scale;
    // Less than one away from the register's range before rounding, so that the rounding is defined; the
    // rounded value then decides.
    if (!(scaled > double(RegisterMin(digits)) - 1.0 && scaled < double(RegisterMax(digits)) + 1.0))
        return std::nullopt;
    const qint64 rounded = RoundHalfEven(scaled);
    // This second check is needed because a value such as 65535.6 passes the first one but rounds
    // to 65536, which is refused here.
    if (rounded < RegisterMin(digits) || rounded > RegisterMax(digits))
        return std::nullopt;
    return rounded;
}

// The register digits of the record, padded to `digits`; empty when there are none.
QString OwnDigits(const QString& raw, int digits)
{
    const QString trimmed = raw.trimmed();
    // Text longer than the register, or text that is not hex, is not taken as the register's
    // digits; " ab " with 4 digits becomes "00AB".
    if (trimmed.isEmpty() || trimmed.size() > digits || !IsHexText(trimmed))
        return {};
    return trimmed.toUpper().rightJustified(digits, QLatin1Char('0'));
}

QString Rebuilt(const TRawField& field, double scale, int digits)
{
    // When the record has its own digits they are used, so the printed raw field then matches the
    // register exactly.
    if (const QString own = OwnDigits(field.Raw, digits); !own.isEmpty())
        return own;
    const std::optional<qint64> value = ShownRegisterValue(field.Shown, scale, digits);
    if (!value)
        return {};
    // Values up to 4294967295 pass through uint32 to int32, so 4294967295 and -1 reach Dec2Hex
    // with the same 32-bit pattern.
    return Dec2Hex(static_cast<std::int32_t>(static_cast<std::uint32_t>(*value)), digits);
}

} // namespace

std::optional<double> ShownNumber(const QString& text)
{
    // Blanks around the text are refused even where a parser would accept them.
    if (text != text.trimmed())
        return std::nullopt;
    // The default parse is tried first, then the C locale's point, so "1.5" from a data file is
    // still read.
    if (const std::optional<double> value = ParseFloat(text))
        return value;
    return ParseFloat(text, QLocale::c());
}

qint64 RegisterMin(int digits)
{
    // More than 4 digits counts as a 32-bit register whose range runs from the signed minimum to
    // the unsigned maximum.
    return digits > 4 ? qint64(INT32_MIN) : 0;
}

qint64 RegisterMax(int digits)
{
    return digits > 4 ? qint64(UINT32_MAX) : qint64(0xFFFF);
}

std::optional<qint64> ShownRegisterValue(const QString& shown, double scale, int digits)
{
    const std::optional<double> value = ShownNumber(shown);
    if (!value)
        return std::nullopt;
    return RegisterValue(*value, scale, digits);
}

QString ScanProgram()
{
    // Four 4-digit words: 190, 800, a step of 1, and 0.
    return Dec2Hex(FirstWavelength, 4) + Dec2Hex(LastWavelength, 4) + Dec2Hex(1, 4) + Dec2Hex(0, 4);
}

QString ScanBlockField(int block)
{
    return BlockPrefix + QString::number(block);
}

std::optional<int> ScanBlockOf(const QString& field)
{
    if (!field.startsWith(BlockPrefix))
        return std::nullopt;
    bool ok = false;
    // "ScanBuffer_153" or "ScanBuffer_x" fail here and give nothing.
    const int block = field.mid(BlockPrefix.size()).toInt(&ok);
    if (!ok || block < 0 || block >= ScanBlocks)
        return std::nullopt;
    return block;
}

QString ScanBlockRequest(const TModbus& map, int block)
{
    const TModBusRegister* buffer = map.SelectField(QStringLiteral("u32_Scan_Data_1"));
    // Without the field in the map, block 0 is read from register 0.
    const int first = buffer ? buffer->FAddress : 0;
    // Block k starts 8 × k registers on: with 186 as the first register, block 2 reads 202 to 209.
    return BuildReadFrame(map.SlaveAddress(), TModbusFunction::ReadInputRegisters,
                          first + ScanBlockRegisters * block, ScanBlockRegisters);
}

QStringList DecodeScanBlock(const QString& answer)
{
    // The answer must be a read-input-registers answer with all 32 data digits in hex; otherwise
    // each of the four values stays empty.
    const bool isBlock = FunctionOf(answer) == int(TModbusFunction::ReadInputRegisters) &&
                         answer.size() >= DataStart + ValuesPerBlock * ValueDigits &&
                         IsHexText(answer.mid(DataStart, ValuesPerBlock * ValueDigits));
    QStringList values;
    for (int k = 0; k < ValuesPerBlock; ++k) {
        if (!isBlock) {
            values << QString();
            continue;
        }
        const QString digits = answer.mid(DataStart + ValueDigits * k, ValueDigits).toUpper();
        // The two words swap: "56781234" on the line becomes "12345678".
        values << digits.mid(4, 4) + digits.left(4); // low word first on the line
    }
    return values;
}

double PlotValue(const QString& text)
{
    const std::int32_t value = Hex2Dec(text);
    // Anything Hex2Dec returns as negative plots as 0.
    return value < 0 ? 0.0 : double(value);
}

QList<QPointF> ScanCurve(const QStringList& texts)
{
    QList<QPointF> curve;
    // Only the first 611 texts have a wavelength; a shorter list gives a shorter curve.
    const qsizetype points = std::min<qsizetype>(texts.size(), ScanWavelengths);
    curve.reserve(points);
    for (qsizetype k = 0; k < points; ++k)
        curve.append(QPointF(FirstWavelength + double(k), PlotValue(texts[k])));
    return curve;
}

QString IntegrationTimeText(int value)
{
    return FormatFixed(value / 10.0, 3, 1);
}

QString RuntimeHoursText(int seconds)
{
    return FormatFixed(seconds / 3600.0, 4, 1);
}

QString AbsorbanceText(int value)
{
    return FormatFixed(value / 1000.0, 8, 6);
}

std::optional<qint64> IntegrationTimeRegister(const QString& text)
{
    const std::optional<double> ms = ParseFloat(text);
    if (!ms)
        return std::nullopt;
    // Scale 10 because the register counts tenths of ms.
    return RegisterValue(*ms, 10.0, 4);
}

QString RawWord(const TRawField& field)
{
    return Rebuilt(field, 1.0, 4);
}

QString RawIntegrationTime(const TRawField& field)
{
    return Rebuilt(field, 10.0, 4);
}

QString RawLong(const TRawField& field)
{
    return Rebuilt(field, 1.0, 8);
}

QString RawRuntime(const TRawField& field)
{
    // 3600 counts per hour: a shown 1.5 h is rebuilt as 5400 seconds.
    return Rebuilt(field, 3600.0, 8);
}

} // namespace K6040
