// The autosampler's settings as data: one row per register, naming its control, its caption and how the
// register value and the control's content convert into each other, and the record field that keeps the
// raw answer for the settings report. The window builds its pages, reads, writes and decoders from these
// rows; "Read All" reads the groups in the order given here.
#pragma once

#include "autosampler/core/CommandPlan.h"
#include "autosampler/core/TypedValues.h"
#include "modbus/DeviceData.h"

#include <QLocale>
#include <QStringList>

#include <functional>
#include <optional>
#include <span>
#include <string_view>

enum class TSettingKind : std::uint8_t
{
    Number,        // edit: register shown in its unit with Decimals and Precision; typed value converted
    Integer,       // edit: the integer itself; a typed fraction is a typing error
    Speed,         // edit, integer: shown round(register × 0.179), written round(value / 0.179)
    StepMode,      // list: item = value, 0 to 3; any other value selects nothing
    ListIndex,     // list: item = value
    SyringeVolume, // list: the item whose code is the answer; any other code keeps the selection
    SyringeType,   // list: item = value − 1, written as item + 1
    Flag,          // check box: checked exactly when the value is 1; written 0001 / 0000
    RecordOnly,    // no control: the answer is only kept in its record
};

struct TSettingRow
{
    std::string_view Field;   // register name
    std::string_view Control; // object name of the control
    std::string_view Caption; // its label, also naming it in messages
    TSettingKind Kind = TSettingKind::Number;
    TConversion Conversion = TConversion::Plain;
    int Decimals = 0;
    int Precision = 4;
    std::string_view Suffix = {};
    std::string_view Hint = {}; // the design note with the factory default
    QString* Record = nullptr;  // where the raw answer is kept, if anywhere

    QString FieldName() const { return QString::fromLatin1(Field.data(), qsizetype(Field.size())); }
    QString ControlName() const { return QString::fromLatin1(Control.data(), qsizetype(Control.size())); }
    QString CaptionText() const { return QString::fromUtf8(Caption.data(), qsizetype(Caption.size())); }
    QString SuffixText() const { return QString::fromUtf8(Suffix.data(), qsizetype(Suffix.size())); }
    QString HintText() const { return QString::fromUtf8(Hint.data(), qsizetype(Hint.size())); }
    bool IsList() const;
    bool IsEdit() const;
    bool IsWide() const; // a 32-bit register
};

enum TSettingGroupId : std::uint8_t
{
    sgSyringe,
    sgInjectionSignal,
    sgSystemSettings,
    sgMotorLimits,
    sgMotorAcceleration,
    sgMotorSpeed,
    sgMotorStepMode,
    sgRack1,
    sgRack2,
    sgActiveInterface,
    sgInjectionPort, // read by "Read All" into the records only
    sgWashPort,
    sgServicePort,
    SettingGroupCount
};

struct TSettingGroup
{
    std::string_view Caption;
    std::span<const TSettingRow> Rows; // in screen order
    std::span<const int> ReadOrder;    // row indices; empty: screen order
    std::span<const int> WriteOrder;   // row indices; empty: the read order

    QStringList ReadFields() const;
    QList<const TSettingRow*> WriteRows() const;
    // The registers a "Write" of the group sends, in its order.
    QStringList WriteFields() const;
};

const TSettingGroup& SettingGroup(TSettingGroupId id);

// The row of `field` in any group, or nullptr.
const TSettingRow* FindSetting(const QString& field);
// Every register of the groups, in their read order.
QStringList SettingFields(std::initializer_list<TSettingGroupId> groups);

// "Read All": the identity, then these groups, 75 reads in all.
std::span<const TSettingGroupId> ReadAllGroups();
QStringList ReadAllFields();

// The items of a list row, in their order.
QStringList SettingItems(const TSettingRow& row);

// What an edit row shows for an answer's data ("" after a time-out shows 0).
QString SettingText(const TSettingRow& row, const QString& data);
// The item a list row selects for an answer's data; `current` when the data changes nothing; -1 for none.
int SettingIndex(const TSettingRow& row, const QString& data, int current);
// Whether a check box row is checked for an answer's data: exactly when the value is 1.
bool SettingChecked(const QString& data);

// The content of a row's control when it is written.
struct TSettingInput
{
    QString Text;
    int Index = -1;
    bool Checked = false;
    // The digits read, when nobody changed the control since: written back as they are.
    std::optional<QString> ReadDigits = {};
};

// The writes of a group in its write order, up to the first value that cannot be sent. A syringe volume
// with no item selected is skipped. A row with digits read goes back with them, whatever it shows.
TCommandPlan PlanSettingsWrite(const TSettingGroup& group,
                               const std::function<TSettingInput(const TSettingRow&)>& input,
                               const QLocale& locale = QLocale());

// The syringe volume codes of the items "100 µl" to "5000 µl" (tenths of a µl).
QStringList SyringeVolumeCodes();
