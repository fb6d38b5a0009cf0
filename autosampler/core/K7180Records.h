// The last register values read from the autosampler controller, kept for the settings report: every field
// holds the answer's data exactly as received (4 hex digits for a 16-bit register, 8 digits high word
// first for a 32-bit one), empty until the register has been read. The records live for the whole run:
// closing the panel or choosing another instrument never clears them.
#pragma once

#include <QString>

struct TK7180_Data_Status
{
    QString u32_Cycles_IValve;
    QString u32_Cycles_SValve;
};

struct TK7180_Data_MotorSettings
{
    QString u16_Acc_Motor_X;
    QString u16_Acc_Motor_Y;
    QString u16_Acc_Motor_S;
    QString u16_Acc_Motor_NA;
    QString u16_Acc_Motor_NI;
    QString u16_Acc_Motor_VS;
    QString u16_Acc_Motor_VI;
    QString u16_Speed_Motor_X;
    QString u16_Speed_Motor_Y;
    QString u16_Speed_Motor_S;
    QString u16_Speed_Motor_NA;
    QString u16_Speed_Motor_NI;
    QString u16_Speed_Motor_VS;
    QString u16_Speed_Motor_VI;
    QString u16_StepMode_Motor_X;
    QString u16_StepMode_Motor_Y;
    QString u16_StepMode_Motor_NI;
    QString u16_StepMode_Motor_NA;
    QString u16_StepMode_Motor_S;
    QString u16_StepMode_Motor_VS;
    QString u16_StepMode_Motor_VI;
};

struct TK7180_Data_MotorLimits
{
    QString u32_MaxMotor_S;
    QString u32_MaxMotor_NA;
    QString u32_MaxMotor_NI;
    QString u16_MaxMotor_X;
    QString u16_MaxMotor_Y;
};

struct TK7180_Data_PosIPort
{
    QString u32_IPort_Depth_NI;
    QString u32_IPort_Depth_NA;
    QString u16_IPort_PosX;
    QString u16_IPort_PosY;
};

struct TK7180_Data_PosWPort
{
    QString u32_WPort_Depth_NI;
    QString u32_WPort_Depth_NA;
    QString u16_WPort_PosX;
    QString u16_WPort_PosY;
};

struct TK7180_Data_Rack
{
    QString u32_Depth_NI;
    QString u32_Depth_NA;
    QString u16_Start_X;
    QString u16_Start_Y;
    QString u16_End_X;
    QString u16_End_Y;
    QString u16_NumX;
    QString u16_NumY;
};

struct TK7180_Data_Syringe
{
    QString u32_Syringe_Steps;
    QString u16_Syringe_Volume;
};

struct TK7180_Data_SystemSettings
{
    QString u32_VialSensorDepth;
    QString u16_AirSegment;
    QString u16_Liquid_WaitTime;
    QString u16_TransferSegment;
    QString u16_ExtraVolume;
    QString u16_ImpulseLength;
    QString u16_SampleLoop;
    QString u16_VialSensor;
    QString u16_SendInject; // never read
    QString u16_SyringeType;
    QString u16_AvailRackNum;
    QString u16_SampleTemp;
};

// Status, reagent rack and rack 3 have registers but nothing reads them into their records.
extern TK7180_Data_Status K7180_Data_Status;
extern TK7180_Data_MotorSettings K7180_Data_MotorSettings;
extern TK7180_Data_MotorLimits K7180_Data_MotorLimits;
extern TK7180_Data_PosIPort K7180_Data_PosIPort; // injection port
extern TK7180_Data_PosWPort K7180_Data_PosWPort; // wash port
extern TK7180_Data_Rack K7180_Data_ReagentsRack;
extern TK7180_Data_Rack K7180_Data_Rack1;
extern TK7180_Data_Rack K7180_Data_Rack2;
extern TK7180_Data_Rack K7180_Data_Rack3;
// The variable position, which serves as the needle service position: u32_VPos_Depth_NI, u32_VPos_Depth_NA,
// u16_VPos_PosX and u16_VPos_PosY go into its four fields in this order.
extern TK7180_Data_PosIPort K7180_Data_VarPos;
extern TK7180_Data_Syringe K7180_Data_Syringe;
extern TK7180_Data_SystemSettings K7180_Data_SystemSettings;
