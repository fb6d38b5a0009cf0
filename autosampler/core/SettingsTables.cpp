/*
 * Describes the settings registers of the service pages as constant row tables, groups them, and
 * turns page input back into command plans. Each row names its register field, widget, caption and
 * kind, its conversion and formatting, and the device record member it mirrors. A group holds its
 * rows with an optional read order and write order. RowsIn resolves those orders for the field
 * lists, and PlanSettingsWrite walks the write rows, asking a callback for each row's input.
 * SettingItems, SettingText, SettingIndex and SettingChecked map read hex data back to what a
 * widget shows.
 */
#include "autosampler/core/SettingsTables.h"

#include "autosampler/core/AutosamplerUnits.h"
#include "autosampler/core/K7180Records.h"
#include "modbus/Modbus.h"
#include "util/NumberFormat.h"
#include "util/StrUtils.h"

#include <array>

namespace {

using K = TSettingKind;
using C = TConversion;

// Built once on first call and then shared; IsWide looks registers up in it to learn their data
// width.
const TModbus& K7180Map()
{
    static const TMBK7180 map;
    return map;
}

// Row layout: register field, widget name, caption, kind, conversion, decimals, precision, unit,
// default note and the record member it mirrors.
const TSettingRow SyringeRows[] = {
    {"u32_Syringe_Steps", "ESyringeSteps", "Syringe Steps:", K::Number, C::Needle, 1, 4, " mm",
     "(default: K 7290 = 60 mm  K 7260 = 30 mm)", &K7180_Data_Syringe.u32_Syringe_Steps},
    {"u16_Syringe_Volume", "cbSyringe", "Syringe:", K::SyringeVolume, C::Plain, 0, 4, "", "",
     &K7180_Data_Syringe.u16_Syringe_Volume},
};

// Only field, widget, caption and kind are given, and the other members take their defaults.
const TSettingRow InjectionSignalRows[] = {
    {"u16_InjectStatic", "cbStatic", "Static Signal", K::Flag},
};

// Read in table order, while writes follow SystemWriteOrder, which swaps index 8 (rack number) and
// index 9 (vial sensor).
const TSettingRow SystemRows[] = {
    {"u32_VialSensorDepth", "EVSDepth", "Vial Sensor Depth:", K::Number, C::Needle, 1, 4, " mm",
     "(default: 20 mm)", &K7180_Data_SystemSettings.u32_VialSensorDepth},
    {"u16_AirSegment", "EAProgAirSegment", "Air Segment:", K::Number, C::Tenths, 1, 4, " µl",
     "(default: 3.0 µl)", &K7180_Data_SystemSettings.u16_AirSegment},
    {"u16_Liquid_WaitTime", "ELiquidWTime", "Liquid Wait-Time:", K::Number, C::Plain, 0, 4, " sec.",
     "(default: 1 sec.)", &K7180_Data_SystemSettings.u16_Liquid_WaitTime},
    {"u16_TransferSegment", "ETransferSeg", "Transfer Segment:", K::Number, C::Tenths, 1, 4, " µl",
     "(default: 5.0 µl)", &K7180_Data_SystemSettings.u16_TransferSegment},
    {"u16_ExtraVolume", "EExtraVolume", "Extra Volume:", K::Number, C::Tenths, 1, 4, " µl",
     "(default: 10.0 µl)", &K7180_Data_SystemSettings.u16_ExtraVolume},
    // Held in tenths of a second, shown in whole seconds.
    {"u16_ImpulseLength", "EImpulseLength", "Impulse Length:", K::Number, C::Tenths, 0, 4, " sec.",
     "(default: 1 sec.)", &K7180_Data_SystemSettings.u16_ImpulseLength},
    {"u16_SampleLoop", "ESampleLoop", "Sample Loop Volume:", K::Number, C::Plain, 0, 4, " µl",
     "(default: Var. Volume Option = 100 µl  Fix = 20 µl)", &K7180_Data_SystemSettings.u16_SampleLoop},
    {"u16_SyringeType", "cbSyringeType", "Syringe Type:", K::SyringeType, C::Plain, 0, 4, "",
     "(default: K 7290 = Big Drive  K 7260 = Small Drive)", &K7180_Data_SystemSettings.u16_SyringeType},
    {"u16_AvailRackNum", "EAvailRackNum", "Avail. Rack Number:", K::Number, C::Plain, 0, 4, "",
     "(default: K 7290 = 2  K 7260 = 1)", &K7180_Data_SystemSettings.u16_AvailRackNum},
    {"u16_VialSensor", "cbVialSensor", "Use Vial Sensor:", K::Flag, C::Plain, 0, 4, "", "",
     &K7180_Data_SystemSettings.u16_VialSensor},
    {"u16_SampleTemp", "ESampleTemp", "Sample Temperature:", K::Number, C::Tenths, 1, 4, " °C", "",
     &K7180_Data_SystemSettings.u16_SampleTemp},
};
// The vial sensor is switched before the number of racks changes.
const int SystemWriteOrder[] = {0, 1, 2, 3, 4, 5, 6, 7, 9, 8, 10};

// The X and Y limits use the XY conversion and the three vertical drives use the needle
// conversion, all with one decimal.
const TSettingRow LimitRows[] = {
    {"u16_MaxMotor_X", "ELimitX", "Limit (X-Axis):", K::Number, C::XY, 1, 4, " mm", "(default: 255.0 mm)",
     &K7180_Data_MotorLimits.u16_MaxMotor_X},
    {"u16_MaxMotor_Y", "ELimitY", "Limit (Y-Axis):", K::Number, C::XY, 1, 4, " mm",
     "(default: 110.0/200.0 mm)", &K7180_Data_MotorLimits.u16_MaxMotor_Y},
    {"u32_MaxMotor_Syringe", "ELimitS", "Limit (Syringe):", K::Number, C::Needle, 1, 4, " mm",
     "(default: 90.0 mm)", &K7180_Data_MotorLimits.u32_MaxMotor_S},
    {"u32_MaxMotor_AirNeedle", "ELimitNA", "Limit (Air Needle):", K::Number, C::Needle, 1, 4, " mm",
     "(default: 33.0 mm)", &K7180_Data_MotorLimits.u32_MaxMotor_NA},
    {"u32_MaxMotor_InjectionNeedle", "ELimitNI", "Limit (Injection Needle):", K::Number, C::Needle, 1, 4,
     " mm", "(default: 50.0 mm)", &K7180_Data_MotorLimits.u32_MaxMotor_NI},
};

// The motor pages list the injection valve before the syringe valve; the registers go the other way.
const int MotorOrder[] = {0, 1, 2, 3, 4, 6, 5};

// Reference to the global motor record, so each &Motors.member below is the address of that
// record's member.
TK7180_Data_MotorSettings& Motors = K7180_Data_MotorSettings;

// Integer rows are typed as whole numbers with no conversion and no decimals. Index 5 is the
// injection valve and 6 the syringe valve, which MotorOrder swaps for reading and writing.
const TSettingRow AccelerationRows[] = {
    {"u16_Acc_Motor_X", "EAccX", "Acceleration (X-Axis):", K::Integer, C::Plain, 0, 4, " x 1048 steps/sec²",
     "(default: 3 x 1048 steps/sec²)", &Motors.u16_Acc_Motor_X},
    {"u16_Acc_Motor_Y", "EAccY", "Acceleration (Y-Axis):", K::Integer, C::Plain, 0, 4, " x 1048 steps/sec²",
     "(default: 3 x 1048 steps/sec²)", &Motors.u16_Acc_Motor_Y},
    {"u16_Acc_Motor_Syringe", "EAccS", "Acceleration (Syringe):", K::Integer, C::Plain, 0, 4,
     " x 1048 steps/sec²", "(default: 8 x 1048 steps/sec²)", &Motors.u16_Acc_Motor_S},
    {"u16_Acc_Motor_AirNeedle", "EAccNA", "Acceleration (Air Needle):", K::Integer, C::Plain, 0, 4,
     " x 1048 steps/sec²", "(default: 8 x 1048 steps/sec²)", &Motors.u16_Acc_Motor_NA},
    {"u16_Acc_Motor_InjectionNeedle", "EAccNI", "Acceleration (Injection Needle):", K::Integer, C::Plain, 0,
     4, " x 1048 steps/sec²", "(default: 8 x 1048 steps/sec²)", &Motors.u16_Acc_Motor_NI},
    {"u16_Acc_Motor_InjectionValve", "EAccVI", "Acceleration (Injection Valve):", K::Integer, C::Plain, 0, 4,
     " x 1048 steps/sec²", "(default: 4 x 1048 steps/sec²)", &Motors.u16_Acc_Motor_VI},
    {"u16_Acc_Motor_SyringeValve", "EAccVS", "Acceleration (Syringe Valve):", K::Integer, C::Plain, 0, 4,
     " x 1048 steps/sec²", "(default: 2 x 1048 steps/sec²)", &Motors.u16_Acc_Motor_VS},
};

// Speed rows are shown through AutosamplerUnits::SpeedShown instead of FormatFixed, and are typed
// as integers with the Speed conversion.
const TSettingRow SpeedRows[] = {
    {"u16_Speed_Motor_X", "ESpeedX", "Speed (X-Axis):", K::Speed, C::Speed, 0, 4, " steps/sec.",
     "(default: 2200 steps/sec.)", &Motors.u16_Speed_Motor_X},
    {"u16_Speed_Motor_Y", "ESpeedY", "Speed (Y-Axis):", K::Speed, C::Speed, 0, 4, " steps/sec.",
     "(default: 2200 steps/sec.)", &Motors.u16_Speed_Motor_Y},
    {"u16_Speed_Motor_Syringe", "ESpeedS", "Speed (Syringe):", K::Speed, C::Speed, 0, 4, " steps/sec.",
     "(default: 3000 steps/sec.)", &Motors.u16_Speed_Motor_S},
    {"u16_Speed_Motor_AirNeedle", "ESpeedNA", "Speed (Air Needle):", K::Speed, C::Speed, 0, 4, " steps/sec.",
     "(default: 6000 steps/sec.)", &Motors.u16_Speed_Motor_NA},
    {"u16_Speed_Motor_InjectionNeedle", "ESpeedNI", "Speed (Injection Needle):", K::Speed, C::Speed, 0, 4,
     " steps/sec.", "(default: 6000 steps/sec.)", &Motors.u16_Speed_Motor_NI},
    {"u16_Speed_Motor_InjectionValve", "ESpeedVI", "Speed (Injection Valve):", K::Speed, C::Speed, 0, 4,
     " steps/sec.", "(default: 700 steps/sec.)", &Motors.u16_Speed_Motor_VI},
    {"u16_Speed_Motor_SyringeValve", "ESpeedVS", "Speed (Syringe Valve):", K::Speed, C::Speed, 0, 4,
     " steps/sec.", "(default: 500 steps/sec.)", &Motors.u16_Speed_Motor_VS},
};

// Step-mode rows are lists; the chosen item index is written as the register value.
const TSettingRow StepModeRows[] = {
    {"u16_StepMode_Motor_X", "cbModeX", "Step-Mode (X-Axis):", K::StepMode, C::Plain, 0, 4, "",
     "(default: 1/4-Step)", &Motors.u16_StepMode_Motor_X},
    {"u16_StepMode_Motor_Y", "cbModeY", "Step-Mode (Y-Axis):", K::StepMode, C::Plain, 0, 4, "",
     "(default: 1/4-Step)", &Motors.u16_StepMode_Motor_Y},
    {"u16_StepMode_Motor_Syringe", "cbModeS", "Step-Mode (Syringe):", K::StepMode, C::Plain, 0, 4, "",
     "(default: 1/16-Step)", &Motors.u16_StepMode_Motor_S},
    {"u16_StepMode_Motor_AirNeedle", "cbModeNA", "Step-Mode (Air Needle):", K::StepMode, C::Plain, 0, 4, "",
     "(default: 1/2-Step)", &Motors.u16_StepMode_Motor_NA},
    {"u16_StepMode_Motor_InjectionNeedle", "cbModeNI", "Step-Mode (Injection Needle):", K::StepMode, C::Plain,
     0, 4, "", "(default: 1/2-Step)", &Motors.u16_StepMode_Motor_NI},
    {"u16_StepMode_Motor_InjectionValve", "cbModeVI", "Step-Mode (Injection Valve):", K::StepMode, C::Plain,
     0, 4, "", "(default: 1/16-Step)", &Motors.u16_StepMode_Motor_VI},
    {"u16_StepMode_Motor_SyringeValve", "cbModeVS", "Step-Mode (Syringe Valve):", K::StepMode, C::Plain, 0, 4,
     "", "(default: 1/16-Step)", &Motors.u16_StepMode_Motor_VS},
};

// Both racks carry the same design notes.
const TSettingRow Rack1Rows[] = {
    {"u32_Rack1_Depth_NI", "EDepthNI1", "Depth (I-Needle):", K::Number, C::Needle, 1, 6, " mm",
     "(default: 41.0 mm)", &K7180_Data_Rack1.u32_Depth_NI},
    {"u32_Rack1_Depth_NA", "EDepthNA1", "Depth (Air-Needle):", K::Number, C::Needle, 1, 6, " mm",
     "(default: 20.0 mm)", &K7180_Data_Rack1.u32_Depth_NA},
    {"u16_Rack1_Start_X", "EStartX1", "Start-Position (X-Axis):", K::Number, C::XY, 1, 4, " mm",
     "(default: 235.0 mm)", &K7180_Data_Rack1.u16_Start_X},
    {"u16_Rack1_Start_Y", "EStartY1", "Start-Position (Y-Axis):", K::Number, C::XY, 1, 4, " mm",
     "(default: 200.0 mm)", &K7180_Data_Rack1.u16_Start_Y},
    {"u16_Rack1_End_X", "EEndX1", "End-Position (X-Axis):", K::Number, C::XY, 1, 4, " mm",
     "(default: 90.0 mm)", &K7180_Data_Rack1.u16_End_X},
    {"u16_Rack1_End_Y", "EEndY1", "End-Position (Y-Axis):", K::Number, C::XY, 1, 4, " mm",
     "(default: 33.0 mm)", &K7180_Data_Rack1.u16_End_Y},
    {"u16_Rack1_NumX", "ENumX1", "#-Positions (X-Axis):", K::Integer, C::Plain, 0, 4, "", "(default: 12)",
     &K7180_Data_Rack1.u16_NumX},
    {"u16_Rack1_NumY", "ENumY1", "#-Positions (Y-Axis):", K::Integer, C::Plain, 0, 4, "", "(default: 5)",
     &K7180_Data_Rack1.u16_NumY},
};

// Same layout as Rack-1, but on the Rack-2 record; the depths use precision 6 where most rows use
// 4.
const TSettingRow Rack2Rows[] = {
    {"u32_Rack2_Depth_NI", "EDepthNI2", "Depth (I-Needle):", K::Number, C::Needle, 1, 6, " mm",
     "(default: 41.0 mm)", &K7180_Data_Rack2.u32_Depth_NI},
    {"u32_Rack2_Depth_NA", "EDepthNA2", "Depth (Air-Needle):", K::Number, C::Needle, 1, 6, " mm",
     "(default: 20.0 mm)", &K7180_Data_Rack2.u32_Depth_NA},
    {"u16_Rack2_Start_X", "EStartX2", "Start-Position (X-Axis):", K::Number, C::XY, 1, 4, " mm",
     "(default: 235.0 mm)", &K7180_Data_Rack2.u16_Start_X},
    {"u16_Rack2_Start_Y", "EStartY2", "Start-Position (Y-Axis):", K::Number, C::XY, 1, 4, " mm",
     "(default: 200.0 mm)", &K7180_Data_Rack2.u16_Start_Y},
    {"u16_Rack2_End_X", "EEndX2", "End-Position (X-Axis):", K::Number, C::XY, 1, 4, " mm",
     "(default: 90.0 mm)", &K7180_Data_Rack2.u16_End_X},
    {"u16_Rack2_End_Y", "EEndY2", "End-Position (Y-Axis):", K::Number, C::XY, 1, 4, " mm",
     "(default: 33.0 mm)", &K7180_Data_Rack2.u16_End_Y},
    {"u16_Rack2_NumX", "ENumX2", "#-Positions (X-Axis):", K::Integer, C::Plain, 0, 4, "", "(default: 12)",
     &K7180_Data_Rack2.u16_NumX},
    {"u16_Rack2_NumY", "ENumY2", "#-Positions (Y-Axis):", K::Integer, C::Plain, 0, 4, "", "(default: 5)",
     &K7180_Data_Rack2.u16_NumY},
};

// A list row given only field, widget, caption and kind; its item index is written directly, 0 for
// NONE up to 3 for Serial.
const TSettingRow InterfaceRows[] = {
    {"DeviceActiveInterface", "cbInterface", "Interface:", K::ListIndex},
};

// Record-only rows have no widget: they are read with their group but skipped by WriteFields and
// PlanSettingsWrite.
const TSettingRow InjectionPortRows[] = {
    {"u32_IPort_Depth_NI", "", "Injection Port Depth (I-Needle):", K::RecordOnly, C::Needle, 1, 6, "", "",
     &K7180_Data_PosIPort.u32_IPort_Depth_NI},
    {"u32_IPort_Depth_NA", "", "Injection Port Depth (Air-Needle):", K::RecordOnly, C::Needle, 1, 6, "", "",
     &K7180_Data_PosIPort.u32_IPort_Depth_NA},
    {"u16_IPort_PosX", "", "Injection Port Position (X-Axis):", K::RecordOnly, C::XY, 1, 4, "", "",
     &K7180_Data_PosIPort.u16_IPort_PosX},
    {"u16_IPort_PosY", "", "Injection Port Position (Y-Axis):", K::RecordOnly, C::XY, 1, 4, "", "",
     &K7180_Data_PosIPort.u16_IPort_PosY},
};

// The same four record-only rows as the injection port, on the wash port's own record.
const TSettingRow WashPortRows[] = {
    {"u32_WPort_Depth_NI", "", "Wash Port Depth (I-Needle):", K::RecordOnly, C::Needle, 1, 6, "", "",
     &K7180_Data_PosWPort.u32_WPort_Depth_NI},
    {"u32_WPort_Depth_NA", "", "Wash Port Depth (Air-Needle):", K::RecordOnly, C::Needle, 1, 6, "", "",
     &K7180_Data_PosWPort.u32_WPort_Depth_NA},
    {"u16_WPort_PosX", "", "Wash Port Position (X-Axis):", K::RecordOnly, C::XY, 1, 4, "", "",
     &K7180_Data_PosWPort.u16_WPort_PosX},
    {"u16_WPort_PosY", "", "Wash Port Position (Y-Axis):", K::RecordOnly, C::XY, 1, 4, "", "",
     &K7180_Data_PosWPort.u16_WPort_PosY},
};

// The variable position is the needle service position; its record has the injection port's layout.
const TSettingRow ServicePortRows[] = {
    {"u32_VPos_Depth_NI", "", "Service Position Depth (I-Needle):", K::RecordOnly, C::Needle, 1, 6, "", "",
     &K7180_Data_VarPos.u32_IPort_Depth_NI},
    {"u32_VPos_Depth_NA", "", "Service Position Depth (Air-Needle):", K::RecordOnly, C::Needle, 1, 6, "", "",
     &K7180_Data_VarPos.u32_IPort_Depth_NA},
    {"u16_VPos_PosX", "", "Service Position Position (X-Axis):", K::RecordOnly, C::XY, 1, 4, "", "",
     &K7180_Data_VarPos.u16_IPort_PosX},
    {"u16_VPos_PosY", "", "Service Position Position (Y-Axis):", K::RecordOnly, C::XY, 1, 4, "", "",
     &K7180_Data_VarPos.u16_IPort_PosY},
};

// SettingGroup, SettingFields and ReadAllFields index this array by TSettingGroupId, so entries
// must stay in that enum's order. Each entry is title, rows, read order and write order. An empty
// read order means table order, and an empty write order falls back to the read order.
const std::array<TSettingGroup, SettingGroupCount> Groups = {{
    {"Syringe", SyringeRows, {}, {}},
    {"Injection Signal", InjectionSignalRows, {}, {}},
    {"System Settings", SystemRows, {}, SystemWriteOrder},
    {"Motor Limits", LimitRows, {}, {}},
    {"Motor Acceleration", AccelerationRows, MotorOrder, {}},
    {"Motor Speed", SpeedRows, MotorOrder, {}},
    {"Motor Step-Mode", StepModeRows, MotorOrder, {}},
    {"Sample Rack-1", Rack1Rows, {}, {}},
    {"Sample Rack-2", Rack2Rows, {}, {}},
    {"Active Interface", InterfaceRows, {}, {}},
    {"Injection Port", InjectionPortRows, {}, {}},
    {"Wash Port", WashPortRows, {}, {}},
    {"Service Position", ServicePortRows, {}, {}},
}};

// The groups ReadAllFields reads, in this order. Injection Signal and Active Interface are left
// out, and the racks come last.
const TSettingGroupId ReadAllOrder[] = {sgSyringe,     sgSystemSettings, sgMotorLimits,   sgMotorAcceleration,
                                        sgMotorSpeed,  sgMotorStepMode,  sgInjectionPort, sgWashPort,
                                        sgServicePort, sgRack1,          sgRack2};

// One code per SyringeVolume item, by the same index: the first belongs to "100 µl", the sixth to
// "5000 µl".
const char* const VolumeCodes[] = {"03E8", "09C4", "1388", "2710", "61A8", "C350"};

// An empty order yields every row in table order; otherwise it yields the listed indexes. These
// are not range-checked and must each be below the row count. The pointers lead into the static
// tables, so they outlive the list.
QList<const TSettingRow*> RowsIn(const TSettingGroup& group, std::span<const int> order)
{
    QList<const TSettingRow*> rows;
    if (order.empty()) {
        for (const TSettingRow& row : group.Rows)
            rows << &row;
    } else {
        for (int index : order)
            rows << &group.Rows[std::size_t(index)];
    }
    return rows;
}

} // namespace

bool TSettingRow::IsList() const
{
    // Flag and RecordOnly are neither lists nor edits.
    return Kind == K::StepMode || Kind == K::ListIndex || Kind == K::SyringeVolume || Kind == K::SyringeType;
}

bool TSettingRow::IsEdit() const
{
    return Kind == K::Number || Kind == K::Integer || Kind == K::Speed;
}

bool TSettingRow::IsWide() const
{
    // A field missing from the register map counts as narrow and gets four hex digits in
    // PlanSettingsWrite.
    const TModBusRegister* row = K7180Map().SelectField(FieldName());
    return row && row->FData == mbdt32Bit;
}

QStringList TSettingGroup::ReadFields() const
{
    QStringList fields;
    // Record-only rows are included, so reading a group fetches them too.
    for (const TSettingRow* row : RowsIn(*this, ReadOrder))
        fields << row->FieldName();
    return fields;
}

QList<const TSettingRow*> TSettingGroup::WriteRows() const
{
    // Without a write order of its own, a group writes in its read order, so the motor groups
    // write in MotorOrder as well.
    return RowsIn(*this, WriteOrder.empty() ? ReadOrder : WriteOrder);
}

QStringList TSettingGroup::WriteFields() const
{
    QStringList fields;
    // Same order as WriteRows, minus the record-only rows.
    for (const TSettingRow* row : WriteRows()) {
        if (row->Kind != K::RecordOnly)
            fields << row->FieldName();
    }
    return fields;
}

const TSettingGroup& SettingGroup(TSettingGroupId id)
{
    // The id indexes the array unchecked and must be below SettingGroupCount.
    return Groups[id];
}

const TSettingRow* FindSetting(const QString& field)
{
    // Linear search over every group in array order: the first row whose field matches wins, and
    // nullptr comes back when none does.
    for (const TSettingGroup& group : Groups) {
        for (const TSettingRow& row : group.Rows) {
            if (field == QLatin1String(row.Field.data(), qsizetype(row.Field.size())))
                return &row;
        }
    }
    return nullptr;
}

QStringList SettingFields(std::initializer_list<TSettingGroupId> groups)
{
    QStringList fields;
    // Concatenated in the order given; a group named twice adds its fields twice.
    for (TSettingGroupId id : groups)
        fields << Groups[id].ReadFields();
    return fields;
}

std::span<const TSettingGroupId> ReadAllGroups()
{
    return ReadAllOrder;
}

QStringList ReadAllFields()
{
    // Identity registers come first, then the groups of ReadAllOrder.
    QStringList fields = IdentityFields();
    for (TSettingGroupId id : ReadAllOrder)
        fields << Groups[id].ReadFields();
    return fields;
}

QStringList SyringeVolumeCodes()
{
    QStringList codes;
    for (const char* code : VolumeCodes)
        codes << QLatin1String(code);
    return codes;
}

QStringList SettingItems(const TSettingRow& row)
{
    switch (row.Kind) {
    case K::StepMode: {
        QStringList items;
        // Four items from the texts Hex2StepMode gives for codes 0 to 3, so item i matches
        // register value i.
        for (int mode = 0; mode < 4; ++mode)
            items << Hex2StepMode(Dec2Hex(mode, 4));
        return items;
    }
    case K::ListIndex:
        return {QStringLiteral("NONE"), QStringLiteral("Intern"), QStringLiteral("Extern"),
                QStringLiteral("Serial")};
    case K::SyringeVolume:
        return {QStringLiteral("100 µl"),  QStringLiteral("250 µl"),  QStringLiteral("500 µl"),
                QStringLiteral("1000 µl"), QStringLiteral("2500 µl"), QStringLiteral("5000 µl")};
    case K::SyringeType:
        return {QStringLiteral("Big Drive"), QStringLiteral("Small Drive")};
    default:
        // Kinds that are not lists get no items.
        return {};
    }
}

QString SettingText(const TSettingRow& row, const QString& data)
{
    // `data` is a hex register value. Number rows are converted and then formatted with the row's
    // precision and decimals, using FormatFixed's default locale.
    const int value = Hex2Dec(data);
    switch (row.Kind) {
    case K::Number:
        return FormatFixed(FromRegisterValue(row.Conversion, value), row.Precision, row.Decimals);
    case K::Speed:
        return QString::number(AutosamplerUnits::SpeedShown(value));
    default:
        return QString::number(value);
    }
}

int SettingIndex(const TSettingRow& row, const QString& data, int current)
{
    // count is 0 for kinds that are not lists, so those always reach -1 through the default case.
    const int count = int(SettingItems(row).size());
    const int value = Hex2Dec(data);
    switch (row.Kind) {
    case K::SyringeVolume: {
        // The code is matched case-insensitively against VolumeCodes, and an unknown code keeps
        // `current` rather than clearing the selection.
        const int index = int(SyringeVolumeCodes().indexOf(data.toUpper()));
        return index >= 0 ? index : current;
    }
    case K::SyringeType:
        // Syringe type is stored one-based: value 1 selects item 0 (Big Drive) and 2 selects item
        // 1, while 0 or 3 gives -1.
        return value - 1 >= 0 && value - 1 < count ? value - 1 : -1;
    default:
        // Step mode and interface store the item index itself, and out-of-range values give -1.
        return value >= 0 && value < count ? value : -1;
    }
}

bool SettingChecked(const QString& data)
{
    // Only exactly 1 checks the box; 0, 2 or any other value leaves it unchecked.
    return Hex2Dec(data) == 1;
}

TCommandPlan PlanSettingsWrite(const TSettingGroup& group,
                               const std::function<TSettingInput(const TSettingRow&)>& input,
                               const QLocale& locale)
{
    // Walks the write rows in order and calls `input` once for each row that is not record-only.
    // Each row adds at most one write, and a refused row ends the plan after the writes before it.
    TCommandPlan plan;
    for (const TSettingRow* row : group.WriteRows()) {
        if (row->Kind == K::RecordOnly)
            continue;
        const TSettingInput content = input(*row);
        const QString field = row->FieldName();
        // Read digits of an untouched row are written as read, whatever the kind, and no typed or
        // chosen value is consulted.
        if (content.ReadDigits) {
            plan.Write(field, *content.ReadDigits);
            continue;
        }
        switch (row->Kind) {
        case K::RecordOnly:
            continue;
        case K::Flag:
            // A flag writes 0001 when checked and 0000 otherwise, so it cannot fail.
            plan.Write(field, content.Checked ? QStringLiteral("0001") : QStringLiteral("0000"));
            continue;
        case K::SyringeVolume:
            // An index outside the six codes writes nothing for this row and moves on without a
            // refusal.
            if (content.Index >= 0 && content.Index < int(std::size(VolumeCodes)))
                plan.Write(field, QLatin1String(VolumeCodes[content.Index]));
            continue;
        case K::StepMode:
        case K::ListIndex:
        case K::SyringeType: {
            // An index of -1, as SettingIndex gives for unknown data, refuses the plan here and
            // stops it before any later row.
            if (content.Index < 0 || content.Index >= int(SettingItems(*row).size())) {
                RefusePlan(plan,
                           QStringLiteral("No item is selected in \"%1\". Choose one from the list and write "
                                          "again.")
                               .arg(FieldCaption(row->CaptionText())),
                           false);
                return plan;
            }
            // Syringe type goes back one-based, so index 0 writes 0001; the other list kinds write
            // the index itself.
            plan.Write(field, Dec2Hex(row->Kind == K::SyringeType ? content.Index + 1 : content.Index, 4));
            continue;
        }
        case K::Number:
        case K::Integer:
        case K::Speed:
            break;
        }
        TTypedField typed;
        typed.Caption = row->CaptionText();
        typed.Unit = row->SuffixText();
        typed.Conversion = row->Conversion;
        // Integer and Speed rows must be typed as integers, and only Number rows keep their
        // decimals.
        typed.IntegerText = row->Kind != K::Number;
        typed.Decimals = row->Kind == K::Number ? row->Decimals : 0;
        typed.Wide = row->IsWide();
        // Wide registers get eight hex digits and the others four; a failed typed write ends the
        // plan at this row.
        if (!WriteTyped(plan, field, content.Text, typed, typed.Wide ? 8 : 4, locale))
            return plan;
    }
    return plan;
}
