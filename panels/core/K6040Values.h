// The detector's values as the panel shows them and as the printed protocol prints them, and the scan
// buffer: its blocks, the block decoder and the curve the chart draws.
#pragma once

#include "panels/core/K6040Data.h"

#include <QList>
#include <QPointF>
#include <QString>
#include <QStringList>

#include <optional>

class TModbus;

namespace K6040 {

// The scan buffer is read in blocks of 8 input registers (4 values of 32 bits) from input register 186,
// the start of u32_Scan_Data_1: 153 blocks cover 186 to 1409, 612 values.
inline constexpr int ScanBlocks = 153;
inline constexpr int ScanBlockRegisters = 8;
inline constexpr int ValuesPerBlock = 4;
inline constexpr int ScanValues = ScanBlocks * ValuesPerBlock;
// Value k of a scan belongs to wavelength 190 + k nm; the 612th value has no wavelength.
inline constexpr int FirstWavelength = 190;
inline constexpr int LastWavelength = 800;
inline constexpr int ScanWavelengths = LastWavelength - FirstWavelength + 1;
// The x range of the scan chart, nm.
inline constexpr double ChartXMin = 150;
inline constexpr double ChartXMax = 800;

// The scan program row u64_ScanProgToModify holds four registers: first wavelength, last wavelength,
// step, and a fourth word the scan does not use. All four are written, so the frame's byte count is true.
QString ScanProgram();

// "ScanBuffer_0" to "ScanBuffer_152": names the block in the log and selects its decoder.
QString ScanBlockField(int block);
std::optional<int> ScanBlockOf(const QString& field);
// The read of block `block`: 8 input registers from 186 + 8 × block of the map's slave.
QString ScanBlockRequest(const TModbus& map, int block);

// The four values of a block answer (without ":", as the engine keeps it): each 8 digits, low word first
// on the line, turned to most significant word first. Anything that is not a block answer (a time-out,
// an exception answer) gives four empty texts.
QStringList DecodeScanBlock(const QString& answer);
// The value a scan text plots as: negative 32-bit values and empty texts plot as 0.
double PlotValue(const QString& text);
// The chart's curve of a scan list: (190 + k, value k) for the values that have a wavelength.
QList<QPointF> ScanCurve(const QStringList& texts);

// Display forms, with the system's decimal separator.
QString IntegrationTimeText(int value); // tenths of ms: 125 -> "12.5"
QString RuntimeHoursText(int seconds);  // 5400 -> "1.5"
QString AbsorbanceText(int value);      // thousandths of AU: 2500 -> "2.500000"
// The register value of a typed integration time in ms (halves to even: "12.25" -> 122); nothing when the
// text is not a number or the value does not fit the register.
std::optional<qint64> IntegrationTimeRegister(const QString& text);

// A shown number as the record holds it: with the system's decimal separator or a point (data files), no
// blanks around it; nothing for anything else, infinities and NaN included.
std::optional<double> ShownNumber(const QString& text);
// The values a register of `digits` hex digits holds as the panel shows them: 0 to FFFF for 4 digits; for 8,
// -2147483648 to 4294967295, as the panel shows a 32-bit register signed and its digits stand for both.
qint64 RegisterMin(int digits);
qint64 RegisterMax(int digits);
// The register value of a shown value held with `scale` register counts per shown unit: the number × scale,
// rounded half to even, when it fits the register. Nothing for a text that is not a shown number or a value
// that does not fit; the range is checked before any conversion to an integer.
std::optional<qint64> ShownRegisterValue(const QString& shown, double scale, int digits);

// The raw fields of the printed protocol: "[0x" + digits + "]". The register's own digits when the record
// has them; otherwise rebuilt from the shown value (the runtime then only to 0.1 h).
struct TRawField
{
    QString Shown;
    QString Raw;
};
QString RawWord(const TRawField& field);            // 4 digits
QString RawIntegrationTime(const TRawField& field); // 4 digits, shown value × 10
QString RawLong(const TRawField& field);            // 8 digits
QString RawRuntime(const TRawField& field);         // 8 digits, shown hours × 3600

} // namespace K6040
