/*
 * Maps each teachable position type to its four registers and builds the command plans for the
 * teach dialog's buttons: reading X and Y or the two depths, writing them, moving and homing the
 * XY carriage and each needle, and showing an answer in an edit. Position and depth writes go
 * through WriteTypedOrRead, so a register whose edit nobody changed goes back with the digits it
 * was read with. Each pair of writes is chained with &&, so a refused first value stops the
 * second. A move loads u16_MovePos1 and u16_MovePos2 and then writes the command register that
 * starts it.
 */
#include "autosampler/core/TeachPositions.h"

#include "autosampler/core/AutosamplerUnits.h"
#include "autosampler/core/TypedValues.h"
#include "util/NumberFormat.h"
#include "util/StrUtils.h"

#include <array>

namespace {

// Indexed by position type 0 to 8. The start and end rows of a rack share their depth registers,
// so a depth write for Rack1 End writes the same registers as one for Rack1 Start.
constexpr std::array<TTeachRegisters, 9> Registers{{
    {"u16_Rack1_Start_X", "u16_Rack1_Start_Y", "u32_Rack1_Depth_NI", "u32_Rack1_Depth_NA"},
    {"u16_Rack1_End_X", "u16_Rack1_End_Y", "u32_Rack1_Depth_NI", "u32_Rack1_Depth_NA"},
    {"u16_Rack2_Start_X", "u16_Rack2_Start_Y", "u32_Rack2_Depth_NI", "u32_Rack2_Depth_NA"},
    {"u16_Rack2_End_X", "u16_Rack2_End_Y", "u32_Rack2_Depth_NI", "u32_Rack2_Depth_NA"},
    {"u16_WPort_PosX", "u16_WPort_PosY", "u32_WPort_Depth_NI", "u32_WPort_Depth_NA"},
    {"u16_IPort_PosX", "u16_IPort_PosY", "u32_IPort_Depth_NI", "u32_IPort_Depth_NA"},
    {"u16_Reagents_Start_X", "u16_Reagents_Start_Y", "u32_Reagents_Depth_NI", "u32_Reagents_Depth_NA"},
    {"u16_Reagents_End_X", "u16_Reagents_End_Y", "u32_Reagents_Depth_NI", "u32_Reagents_Depth_NA"},
    {"u16_VPos_PosX", "u16_VPos_PosY", "u32_VPos_Depth_NI", "u32_VPos_Depth_NA"},
}};

const TTypedField PosXField{QStringLiteral("Position (X-Axis):"), QStringLiteral(" mm"), TConversion::XY};
const TTypedField PosYField{QStringLiteral("Position (Y-Axis):"), QStringLiteral(" mm"), TConversion::XY};
// The depth fields go with 8-digit (32-bit) writes in PlanTeachDepthWrite, while X and Y use 4
// digits.
const TTypedField DepthNIField{
    QStringLiteral("Depth (Injection Needle):"), QStringLiteral(" mm"), TConversion::Needle, false, 1, true};
const TTypedField DepthNAField{
    QStringLiteral("Depth (Air Needle):"), QStringLiteral(" mm"), TConversion::Needle, false, 1, true};
// A move carries the step count in two 16-bit registers.
const TTypedField MoveNIField{QStringLiteral("Depth (Injection Needle):"),
                              QStringLiteral(" mm"),
                              TConversion::NeedleMove,
                              false,
                              1,
                              true};
// It has the same caption as DepthNAField, so a refused move names the same edit; only the
// conversion differs.
const TTypedField MoveNAField{
    QStringLiteral("Depth (Air Needle):"), QStringLiteral(" mm"), TConversion::NeedleMove, false, 1, true};

QString Text(const char* name)
{
    return QString::fromLatin1(name);
}

// `untouched` defaults to empty, so the move plans never reuse read digits.
bool Write(TCommandPlan& plan, const char* field, const QString& text, const TTypedField& typed, int digits,
           const QLocale& locale, const TUntouchedDigits& untouched = {})
{
    return WriteTypedOrRead(plan, Text(field), text, typed, digits, untouched, locale);
}

} // namespace

std::optional<TTeachRegisters> TeachRegisters(int posType)
{
    if (posType < 0 || posType >= int(Registers.size()))
        return std::nullopt;
    return Registers[std::size_t(posType)];
}

TCommandPlan PlanTeachPositionRead(int posType)
{
    TCommandPlan plan;
    // For an unknown type, the plan stays empty and nothing is read.
    if (const auto registers = TeachRegisters(posType)) {
        plan.Read(Text(registers->X));
        plan.Read(Text(registers->Y));
    }
    return plan;
}

TCommandPlan PlanTeachDepthRead(int posType)
{
    TCommandPlan plan;
    if (const auto registers = TeachRegisters(posType)) {
        plan.Read(Text(registers->DepthNI));
        plan.Read(Text(registers->DepthNA));
    }
    return plan;
}

TCommandPlan PlanTeachPositionWrite(int posType, const TTeachInput& input, const QLocale& locale)
{
    TCommandPlan plan;
    if (const auto registers = TeachRegisters(posType)) {
        // If X is refused, the plan already holds the refusal and Y is not tried; the bool result
        // is not needed.
        Write(plan, registers->X, input.PosX, PosXField, 4, locale, input.Untouched) &&
            Write(plan, registers->Y, input.PosY, PosYField, 4, locale, input.Untouched);
    }
    return plan;
}

TCommandPlan PlanTeachDepthWrite(int posType, const TTeachInput& input, const QLocale& locale)
{
    TCommandPlan plan;
    if (const auto registers = TeachRegisters(posType)) {
        Write(plan, registers->DepthNI, input.DepthNI, DepthNIField, 8, locale, input.Untouched) &&
            Write(plan, registers->DepthNA, input.DepthNA, DepthNAField, 8, locale, input.Untouched);
    }
    return plan;
}

TCommandPlan PlanTeachXYMove(const TTeachInput& input, const QLocale& locale)
{
    TCommandPlan plan;
    // The move command is added only when both coordinates were accepted.
    if (Write(plan, "u16_MovePos1", input.PosX, PosXField, 4, locale) &&
        Write(plan, "u16_MovePos2", input.PosY, PosYField, 4, locale))
        plan.Write(QStringLiteral("K7180CmdsOwner_MoveXYAxis"), QStringLiteral("0000"));
    return plan;
}

TCommandPlan PlanTeachXYHome()
{
    TCommandPlan plan;
    plan.Write(QStringLiteral("K7180CmdsOwner_InitXYAxis"), QStringLiteral("0000"));
    return plan;
}

TCommandPlan PlanTeachNeedleMove(bool airNeedle, const TTeachInput& input, const QLocale& locale)
{
    TCommandPlan plan;
    // ConvertTyped is called directly because one value is split over two registers. Nothing has
    // been written yet, so the refusal is copied without a note on what was sent.
    const TTypedValue value = ConvertTyped(airNeedle ? input.DepthNA : input.DepthNI,
                                           airNeedle ? MoveNAField : MoveNIField, locale);
    if (!value) {
        plan.Refusal = value.Refusal;
        return plan;
    }
    // High word into MovePos1, low word into MovePos2. Example: 70000 steps is 0x11170, giving
    // 0001 and 1170.
    const auto steps = static_cast<std::uint32_t>(value.Value);
    plan.Write(QStringLiteral("u16_MovePos1"), Dec2Hex(std::int32_t(steps >> 16), 4));
    plan.Write(QStringLiteral("u16_MovePos2"), Dec2Hex(std::int32_t(steps & 0xFFFF), 4));
    plan.Write(QStringLiteral("K7180CmdsOwner_MoveAxis"), AxisCodeText(airNeedle ? axNA : axNI));
    return plan;
}

TCommandPlan PlanTeachNeedleHome(bool airNeedle)
{
    TCommandPlan plan;
    // The axis code in the command register picks the needle to home.
    plan.Write(QStringLiteral("K7180CmdsOwner_InitAxis"), AxisCodeText(airNeedle ? axNA : axNI));
    return plan;
}

std::optional<TTeachEdit> TeachEditOf(const QString& field)
{
    if (field.isEmpty())
        return std::nullopt;
    // Example: "u32_Rack1_Depth_NI" ends in 'I' and goes to DepthNI, while "u16_WPort_PosX" goes
    // to PosX. An empty name is rejected first because back() needs a character.
    switch (field.back().unicode()) {
    case 'X':
        return TTeachEdit::PosX;
    case 'Y':
        return TTeachEdit::PosY;
    case 'I':
        return TTeachEdit::DepthNI;
    case 'A':
        return TTeachEdit::DepthNA;
    default:
        return std::nullopt;
    }
}

QString TeachShown(TTeachEdit edit, qint64 registerValue, const QLocale& locale)
{
    const bool xy = edit == TTeachEdit::PosX || edit == TTeachEdit::PosY;
    // X and Y use the XY step conversion; both depths use the needle one.
    const double mm = xy ? AutosamplerUnits::XYMm(double(registerValue))
                         : AutosamplerUnits::NeedleMm(double(registerValue));
    return FormatFixed(mm, 4, 1, locale);
}
