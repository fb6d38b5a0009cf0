/*
 * Describes every panel button as a recipe and turns a recipe into the list of register reads and
 * writes it sends. Each recipe holds a button name, caption, enabling rule and a fixed array of
 * steps. Each step is either a read, a write of constant digits, or a write of a value typed into
 * one of the controls in the input table. PlanCommand walks the steps, fetches control texts
 * through a callback, converts each typed value once and splits 32-bit step counts into two 16-bit
 * words. It stops at the first value that cannot be sent. ErrorCodeFields lists the error register
 * names separately.
 */
#include "autosampler/core/MotionCommands.h"

#include "util/StrUtils.h"

#include <QHash>

namespace {

using R = TCommandRule;
using V = TStepValue;

// These short aliases keep the recipe rows on few lines. The read alias is Rd because R already
// names the rule type.
constexpr TModBusAccess W = mbaWrite;
constexpr TModBusAccess Rd = mbaRead;

// Each row gives the control name, caption, unit and conversion, followed by two optional flags. A
// Plain conversion gets no decimals and every other conversion gets one, so a temperature is typed
// to 0.1 °C and washing cycles as whole numbers.
const TCommandInput Inputs[] = {
    {"EPosX", "Position (X-Axis):", " mm", TConversion::XY},
    {"EPosY", "Position (Y-Axis):", " mm", TConversion::XY},
    {"EPosNeedle", "Position (Needle):", " mm", TConversion::NeedleMove, false, true},
    {"EPosS", "Position (Syringe):", " mm", TConversion::NeedleMove, false, true},
    {"EWashCycles", "Washing Cycles:", "", TConversion::Plain},
    {"EInjectVialNum", "Vial-#:", "", TConversion::Plain, true},
    {"ESetTemp", "Temperature:", " °C", TConversion::Tenths},
};

// Axis digits follow TAxis: "0000" Y, "0001" air needle, "0002" injection needle, "0003" X, "0005"
// syringe. Single-axis X/Y moves put the position in u16_MovePos2 and zero in u16_MovePos1, while
// Move X+Y puts X in the first and Y in the second. Needle and syringe moves send the high word of
// the step count first and the low word second. Execute Wash writes to the wash-port command
// instead of the injection-port command unless cbIPort reads "1".
const TCommandRecipe Recipes[] = {
    {"acMoveHomeX", "Initialize X", R::WhenOpen, {{{W, "K7180CmdsOwner_InitAxis", V::Constant, "0003"}}}},
    {"acMoveHomeY", "Initialize Y", R::WhenOpen, {{{W, "K7180CmdsOwner_InitAxis", V::Constant, "0000"}}}},
    {"acMoveHomeXY",
     "Initialize X+Y",
     R::WhenOpen,
     {{{W, "K7180CmdsOwner_InitXYAxis", V::Constant, "0000"}}}},
    {"acMoveHomeNA",
     "Initialize Air Needle",
     R::WhenOpen,
     {{{W, "K7180CmdsOwner_InitAxis", V::Constant, "0001"}}}},
    {"acMoveHomeNI",
     "Initialize injection Needle",
     R::WhenOpen,
     {{{W, "K7180CmdsOwner_InitAxis", V::Constant, "0002"}}}},
    {"acMoveHomeS",
     "Initialize Syringe",
     R::WhenOpen,
     {{{W, "K7180CmdsOwner_InitAxis", V::Constant, "0005"}}}},
    // The positions are written first; the command moves to the positions last written.
    {"acMoveX",
     "Move X",
     R::WhenOpen,
     {{{W, "u16_MovePos1", V::Constant, "0000"},
       {W, "u16_MovePos2", V::Value, "EPosX"},
       {W, "K7180CmdsOwner_MoveAxis", V::Constant, "0003"}}}},
    {"acMoveY",
     "Move Y",
     R::WhenOpen,
     {{{W, "u16_MovePos1", V::Constant, "0000"},
       {W, "u16_MovePos2", V::Value, "EPosY"},
       {W, "K7180CmdsOwner_MoveAxis", V::Constant, "0000"}}}},
    {"acMoveXY",
     "Move X+Y",
     R::WhenOpen,
     {{{W, "u16_MovePos1", V::Value, "EPosX"},
       {W, "u16_MovePos2", V::Value, "EPosY"},
       {W, "K7180CmdsOwner_MoveXYAxis", V::Constant, "0000"}}}},
    {"acMoveNA",
     "Move Air Needle",
     R::WhenOpen,
     {{{W, "u16_MovePos1", V::High, "EPosNeedle"},
       {W, "u16_MovePos2", V::Low, "EPosNeedle"},
       {W, "K7180CmdsOwner_MoveAxis", V::Constant, "0001"}}}},
    {"acMoveNI",
     "Move Injection Needle",
     R::WhenOpen,
     {{{W, "u16_MovePos1", V::High, "EPosNeedle"},
       {W, "u16_MovePos2", V::Low, "EPosNeedle"},
       {W, "K7180CmdsOwner_MoveAxis", V::Constant, "0002"}}}},
    {"acMoveS",
     "Move Syringe",
     R::WhenOpen,
     {{{W, "u16_MovePos1", V::High, "EPosS"},
       {W, "u16_MovePos2", V::Low, "EPosS"},
       {W, "K7180CmdsOwner_MoveAxis", V::Constant, "0005"}}}},
    {"acSTopXAxis", "Stop X-Axis", R::WhenOpen, {{{W, "K7180CmdsUser_StopAxis", V::Constant, "0003"}}}},
    {"acStopYAxis", "Stop Y-Axis", R::WhenOpen, {{{W, "K7180CmdsUser_StopAxis", V::Constant, "0000"}}}},
    {"acStopAirNeedle",
     "Stop Air Needle",
     R::WhenOpen,
     {{{W, "K7180CmdsUser_StopAxis", V::Constant, "0001"}}}},
    {"acStopInjectionNeedle",
     "Stop Injection Needle",
     R::WhenOpen,
     {{{W, "K7180CmdsUser_StopAxis", V::Constant, "0002"}}}},
    {"acStopSyringe", "Stop Syringe", R::WhenOpen, {{{W, "K7180CmdsUser_StopAxis", V::Constant, "0005"}}}},
    // Each valve command is followed by a read of the position block, which shows where the valve is.
    {"acMoveSyringe",
     "Needle",
     R::WhenOpen,
     {{{W, "K7180CmdsOwner_SyringeValve", V::Constant, "0001"}, {Rd, "MOTORPOS_REGS"}}}},
    {"acMoveWash",
     "Wash",
     R::WhenOpen,
     {{{W, "K7180CmdsOwner_SyringeValve", V::Constant, "0000"}, {Rd, "MOTORPOS_REGS"}}}},
    {"acMoveLoad",
     "Load",
     R::WhenOpen,
     {{{W, "K7180CmdsOwner_InjectionValve", V::Constant, "0001"}, {Rd, "MOTORPOS_REGS"}}}},
    {"acMoveInject",
     "Inject",
     R::WhenOpen,
     {{{W, "K7180CmdsOwner_InjectionValve", V::Constant, "0000"}, {Rd, "MOTORPOS_REGS"}}}},
    {"acDoWash",
     "Execute Wash",
     R::WhenOpen,
     {{{W, "K7180CmdsUser_DoWash_IP", V::Value, "EWashCycles", "cbIPort", "K7180CmdsUser_DoWash_WP"}}}},
    {"acGotoService",
     "Goto Service-Pos",
     R::WhenOpen,
     {{{W, "K7180CmdsUser_GotoServicePos", V::Constant, "0001"}}}},
    {"Button2", "Inject", R::Always, {{{W, "K7180CmdsUser_InjectVial", V::Value, "EInjectVialNum"}}}},
    {"acResetAll",
     "Reset All to Default",
     R::WhenOpenService,
     {{{W, "K7180CmdsOwner_ResetAll", V::Constant, "0001"}}}},
    {"acResetIValve",
     "Reset I-Valve Cycles",
     R::WhenOpenService,
     {{{W, "K7180CmdsOwner_ResetIValve", V::Constant, "0001"}}}},
    {"acResetSValve",
     "Reset S-Valve Cycles",
     R::WhenOpenService,
     {{{W, "K7180CmdsOwner_ResetSValve", V::Constant, "0001"}}}},
    // Cooling restarts with a new set point: stopped first, then started.
    {"acStartCooling",
     "Start",
     R::CoolingStopped,
     {{{W, "K7180CmdsOwner_StopCooling", V::Constant, "0001"},
       {W, "K7180CmdsOwner_StartCooling", V::Value, "ESetTemp"}}}},
    {"acStopCooling", "Stop", R::CoolingStarted, {{{W, "K7180CmdsOwner_StopCooling", V::Constant, "0001"}}}},
    {"acSetTemp",
     "Set Temperature",
     R::CoolingStarted,
     {{{W, "K7180CmdsOwner_StopCooling", V::Constant, "0001"},
       {W, "K7180CmdsOwner_StartCooling", V::Value, "ESetTemp"}}}},
    {"Button6",
     "Clear All Errors",
     R::Always,
     {{{W, "CommonCmdsOwner_ErrorCodeSW_ClearAll", V::Constant, "0001"}}}},
};

// The length comes from the view, so the table literals need no terminator. Names and register
// digits are plain ASCII, so Latin-1 decoding keeps them unchanged.
QString Text(std::string_view view)
{
    return QString::fromLatin1(view.data(), qsizetype(view.size()));
}

} // namespace

// Caption and unit are decoded as UTF-8 because the temperature unit holds the non-ASCII degree
// sign. The number of decimals is derived from the conversion rather than stored in the table.
TTypedField TCommandInput::Field() const
{
    TTypedField field;
    field.Caption = QString::fromUtf8(Caption.data(), qsizetype(Caption.size()));
    field.Unit = QString::fromUtf8(Unit.data(), qsizetype(Unit.size()));
    field.Conversion = Conversion;
    field.IntegerText = IntegerText;
    field.Decimals = Conversion == TConversion::Plain ? 0 : 1;
    field.Wide = Wide;
    return field;
}

// The span views the static table, so it stays valid for the whole run.
std::span<const TCommandRecipe> CommandRecipes()
{
    return Recipes;
}

// This is a linear search over the recipes. It returns the first recipe with that name, or nullptr
// when no recipe has it.
const TCommandRecipe* FindCommand(std::string_view name)
{
    for (const TCommandRecipe& recipe : Recipes) {
        if (recipe.Name == name)
            return &recipe;
    }
    return nullptr;
}

std::span<const TCommandInput> CommandInputs()
{
    return Inputs;
}

// This is a linear search like FindCommand, returning nullptr for a control that has no input row.
const TCommandInput* FindCommandInput(std::string_view control)
{
    for (const TCommandInput& input : Inputs) {
        if (input.Control == control)
            return &input;
    }
    return nullptr;
}

// Example: a needle move whose typed value converts to 241662 steps (0x0003AFFE) writes 0x0003 to
// u16_MovePos1, then 0xAFFE to u16_MovePos2, then the axis code. If the conversion refuses, no
// step of that recipe is planned at all.
TCommandPlan PlanCommand(const TCommandRecipe& recipe,
                         const std::function<QString(const QString& control)>& text, const QLocale& locale)
{
    TCommandPlan plan;
    // An input used twice (the two halves of a needle position) is converted once.
    QHash<QString, qint64> converted;
    for (const TCommandStep& step : recipe.Steps) {
        // Recipes fill only the first slots of the step array, and the first slot with an empty
        // field marks the end.
        if (step.Field.empty())
            break;
        QString field = Text(step.Field);
        // Any text other than exactly "1", including an empty one, selects the alternative field.
        if (!step.Choice.empty() && text(Text(step.Choice)) != QLatin1String("1"))
            field = Text(step.OtherField);
        // A read carries no data, so nothing needs converting.
        if (step.Access == mbaRead) {
            plan.Read(field);
            continue;
        }
        if (step.Value == TStepValue::Constant) {
            plan.Write(field, Text(step.Source));
            continue;
        }
        const QString control = Text(step.Source);
        // The cache keeps a control used twice from being converted twice, so the low-word write
        // cannot refuse after the high word was already planned.
        if (!converted.contains(control)) {
            const TCommandInput* input = FindCommandInput(step.Source);
            Q_ASSERT(input);
            const TTypedValue value = ConvertTyped(text(control), input->Field(), locale);
            // The plan returned here keeps the writes planned before the refusal. For Start
            // cooling, the StopCooling write stays queued when the temperature text is refused.
            if (!value) {
                RefusePlan(plan, value.Refusal, value.TypingError);
                return plan;
            }
            converted.insert(control, value.Value);
        }
        // The value is reinterpreted as 32 unsigned bits before splitting, so -1 steps would give
        // 0xFFFF in both halves.
        const auto steps = static_cast<std::uint32_t>(converted.value(control));
        std::uint32_t word = steps;
        if (step.Value == TStepValue::High)
            word = steps >> 16;
        else if (step.Value == TStepValue::Low)
            word = steps & 0xFFFF;
        // Every write carries four hex digits.
        plan.Write(field, Dec2Hex(static_cast<std::int32_t>(word), 4));
    }
    return plan;
}

// The result has 18 names in a fixed order: Base1 to Base8, Sub1 to Sub8, then the error string
// and the error count.
QStringList ErrorCodeFields()
{
    QStringList fields;
    for (int i = 1; i <= 8; ++i)
        fields << QStringLiteral("DeviceErrorCodeSW_Base%1").arg(i);
    for (int i = 1; i <= 8; ++i)
        fields << QStringLiteral("DeviceErrorCodeSW_Sub%1").arg(i);
    fields << QStringLiteral("DeviceErrorStringSW") << QStringLiteral("DeviceErrorCntSW");
    return fields;
}
