// The fields of the controller's records that the protocol prints, each by its register, in print order:
// what the report data file holds of the autosampler, written and read through one table.
#pragma once

#include "autosampler/core/K7180Records.h"

#include <QString>

// Each entry pairs a register name with a pointer to the record member that holds that register's
// digits. Code that walks a table reaches the field through record.*entry.Member, so one loop
// serves reading and writing alike. A record member without an entry is not part of the report.
template <typename TRecord> struct TK7180RecordField
{
    // The register's name, spelled exactly like the member it points to in every entry, so
    // renaming a member means changing both.
    const char* Name;
    // Every record field is a QString, so this one member-pointer type covers all the tables.
    QString TRecord::*Member;
};

// The entries follow the struct's declaration order. u16_SendInject is listed although nothing
// reads it, so it always reports its initial empty text.
inline constexpr TK7180RecordField<TK7180_Data_SystemSettings> K7180SystemFields[] = {
    {"u32_VialSensorDepth", &TK7180_Data_SystemSettings::u32_VialSensorDepth},
    {"u16_AirSegment", &TK7180_Data_SystemSettings::u16_AirSegment},
    {"u16_Liquid_WaitTime", &TK7180_Data_SystemSettings::u16_Liquid_WaitTime},
    {"u16_TransferSegment", &TK7180_Data_SystemSettings::u16_TransferSegment},
    {"u16_ExtraVolume", &TK7180_Data_SystemSettings::u16_ExtraVolume},
    {"u16_ImpulseLength", &TK7180_Data_SystemSettings::u16_ImpulseLength},
    {"u16_SampleLoop", &TK7180_Data_SystemSettings::u16_SampleLoop},
    {"u16_VialSensor", &TK7180_Data_SystemSettings::u16_VialSensor},
    {"u16_SendInject", &TK7180_Data_SystemSettings::u16_SendInject},
    {"u16_SyringeType", &TK7180_Data_SystemSettings::u16_SyringeType},
    {"u16_AvailRackNum", &TK7180_Data_SystemSettings::u16_AvailRackNum},
    {"u16_SampleTemp", &TK7180_Data_SystemSettings::u16_SampleTemp},
};

// There are 21 entries, acceleration, speed and step mode for each of the seven motors, in the
// struct's own order. That order puts NI before NA for step mode but NA before NI for acceleration
// and speed. The motor-limit, syringe and status records have no table here.
inline constexpr TK7180RecordField<TK7180_Data_MotorSettings> K7180MotorFields[] = {
    {"u16_Acc_Motor_X", &TK7180_Data_MotorSettings::u16_Acc_Motor_X},
    {"u16_Acc_Motor_Y", &TK7180_Data_MotorSettings::u16_Acc_Motor_Y},
    {"u16_Acc_Motor_S", &TK7180_Data_MotorSettings::u16_Acc_Motor_S},
    {"u16_Acc_Motor_NA", &TK7180_Data_MotorSettings::u16_Acc_Motor_NA},
    {"u16_Acc_Motor_NI", &TK7180_Data_MotorSettings::u16_Acc_Motor_NI},
    {"u16_Acc_Motor_VS", &TK7180_Data_MotorSettings::u16_Acc_Motor_VS},
    {"u16_Acc_Motor_VI", &TK7180_Data_MotorSettings::u16_Acc_Motor_VI},
    {"u16_Speed_Motor_X", &TK7180_Data_MotorSettings::u16_Speed_Motor_X},
    {"u16_Speed_Motor_Y", &TK7180_Data_MotorSettings::u16_Speed_Motor_Y},
    {"u16_Speed_Motor_S", &TK7180_Data_MotorSettings::u16_Speed_Motor_S},
    {"u16_Speed_Motor_NA", &TK7180_Data_MotorSettings::u16_Speed_Motor_NA},
    {"u16_Speed_Motor_NI", &TK7180_Data_MotorSettings::u16_Speed_Motor_NI},
    {"u16_Speed_Motor_VS", &TK7180_Data_MotorSettings::u16_Speed_Motor_VS},
    {"u16_Speed_Motor_VI", &TK7180_Data_MotorSettings::u16_Speed_Motor_VI},
    {"u16_StepMode_Motor_X", &TK7180_Data_MotorSettings::u16_StepMode_Motor_X},
    {"u16_StepMode_Motor_Y", &TK7180_Data_MotorSettings::u16_StepMode_Motor_Y},
    {"u16_StepMode_Motor_NI", &TK7180_Data_MotorSettings::u16_StepMode_Motor_NI},
    {"u16_StepMode_Motor_NA", &TK7180_Data_MotorSettings::u16_StepMode_Motor_NA},
    {"u16_StepMode_Motor_S", &TK7180_Data_MotorSettings::u16_StepMode_Motor_S},
    {"u16_StepMode_Motor_VS", &TK7180_Data_MotorSettings::u16_StepMode_Motor_VS},
    {"u16_StepMode_Motor_VI", &TK7180_Data_MotorSettings::u16_StepMode_Motor_VI},
};

// The two 32-bit depths come first and the two 16-bit X/Y positions after them, as declared.
inline constexpr TK7180RecordField<TK7180_Data_PosIPort> K7180IPortFields[] = {
    {"u32_IPort_Depth_NI", &TK7180_Data_PosIPort::u32_IPort_Depth_NI},
    {"u32_IPort_Depth_NA", &TK7180_Data_PosIPort::u32_IPort_Depth_NA},
    {"u16_IPort_PosX", &TK7180_Data_PosIPort::u16_IPort_PosX},
    {"u16_IPort_PosY", &TK7180_Data_PosIPort::u16_IPort_PosY},
};

// This table has the same layout as the injection-port table, with the wash port's names.
inline constexpr TK7180RecordField<TK7180_Data_PosWPort> K7180WPortFields[] = {
    {"u32_WPort_Depth_NI", &TK7180_Data_PosWPort::u32_WPort_Depth_NI},
    {"u32_WPort_Depth_NA", &TK7180_Data_PosWPort::u32_WPort_Depth_NA},
    {"u16_WPort_PosX", &TK7180_Data_PosWPort::u16_WPort_PosX},
    {"u16_WPort_PosY", &TK7180_Data_PosWPort::u16_WPort_PosY},
};

// The names carry no rack number, so one table fits the reagent rack and every numbered rack,
// since they all share TK7180_Data_Rack.
inline constexpr TK7180RecordField<TK7180_Data_Rack> K7180RackFields[] = {
    {"u32_Depth_NI", &TK7180_Data_Rack::u32_Depth_NI}, {"u32_Depth_NA", &TK7180_Data_Rack::u32_Depth_NA},
    {"u16_Start_X", &TK7180_Data_Rack::u16_Start_X},   {"u16_Start_Y", &TK7180_Data_Rack::u16_Start_Y},
    {"u16_End_X", &TK7180_Data_Rack::u16_End_X},       {"u16_End_Y", &TK7180_Data_Rack::u16_End_Y},
    {"u16_NumX", &TK7180_Data_Rack::u16_NumX},         {"u16_NumY", &TK7180_Data_Rack::u16_NumY},
};
