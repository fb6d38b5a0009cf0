// The motion and service commands of the autosampler as data: each is a short, fixed series of register
// writes (and, after a valve command, a read of the position block), queued at once and sent in order.
// Typed positions are converted to motor steps here; a value that is not a number or does not fit ends
// the series with a refusal, the writes before it still go out.
#pragma once

#include "autosampler/core/CommandPlan.h"
#include "autosampler/core/TypedValues.h"

#include <QLocale>
#include <QStringList>

#include <array>
#include <functional>
#include <span>
#include <string_view>

// When a command may be given.
enum class TCommandRule : std::uint8_t
{
    WhenOpen,        // the port is connected
    WhenOpenService, // connected, and the user level is service or above
    Always,          // plain buttons of the pages (the pages are hidden while the port is closed)
    CoolingStopped,  // cooling not switched on from this panel; the connection is not looked at
    CoolingStarted,
};

enum class TStepValue : std::uint8_t
{
    Constant, // Source is the register text
    Value,    // the register value of the input named by Source, 4 digits
    High,     // its high 16 bits (needle and syringe steps), 4 digits
    Low,      // its low 16 bits
};

struct TCommandStep
{
    TModBusAccess Access = mbaWrite;
    std::string_view Field; // empty: no step
    TStepValue Value = TStepValue::Constant;
    std::string_view Source = {};
    // A check box that chooses the register: checked `Field`, unchecked `OtherField`.
    std::string_view Choice = {};
    std::string_view OtherField = {};
};

struct TCommandRecipe
{
    std::string_view Name;    // action or button name: "acMoveX", "Button2"
    std::string_view Caption; // "Move X"
    TCommandRule Rule = TCommandRule::WhenOpen;
    std::array<TCommandStep, 3> Steps{};

    QString NameText() const { return QString::fromLatin1(Name.data(), qsizetype(Name.size())); }
    QString CaptionText() const { return QString::fromUtf8(Caption.data(), qsizetype(Caption.size())); }
};

// A field a command takes its value from.
struct TCommandInput
{
    std::string_view Control; // "EPosX"
    std::string_view Caption;
    std::string_view Unit;
    TConversion Conversion = TConversion::Plain;
    bool IntegerText = false;
    bool Wide = false; // split into two 16-bit halves

    TTypedField Field() const;
};

std::span<const TCommandRecipe> CommandRecipes();
const TCommandRecipe* FindCommand(std::string_view name);
std::span<const TCommandInput> CommandInputs();
const TCommandInput* FindCommandInput(std::string_view control);

// The reads and writes of a command. `text` gives the text of an input field by its control name, and
// "1" or "0" for a check box that chooses a register.
TCommandPlan PlanCommand(const TCommandRecipe& recipe,
                         const std::function<QString(const QString& control)>& text,
                         const QLocale& locale = QLocale());

// "Read Error Codes": the eight base codes, the eight sub codes, the error string and the error count.
QStringList ErrorCodeFields();
