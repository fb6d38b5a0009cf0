// Autosampler controller (K 7290 / K 7260) registers.
#pragma once

#include "modbus/RegisterRow.h"

// clang-format off
// Field, Length, Type, Data, Address, Description

inline constexpr std::array<TModBusRegisterRow, 13> K7180_Status_Reg{{
    {"STATUS_REGS",                22, mbrtInput,   mbdtBlock,   100, "Total Status Register Block"},
    {"u32_Cycles_IValve",           4, mbrtInput,   mbdt32Bit,   100, "Total # of cycles of Injection Valve"},
    {"u32_Cycles_SValve",           4, mbrtInput,   mbdt32Bit,   102, "Total # of cycles of Syringe Valve"},
    {"u16_CurrentJob",              2, mbrtInput,   mbdt16Bit,   104, "Current job"},
    {"u16_Temperature",             2, mbrtInput,   mbdt16Bit,   105, "Current rack temperature"},
    {"u16_Status_LS",               2, mbrtInput,   mbdt16Bit,   106, "Current Sensor State"},
    {"u16_Installed_Rack",          2, mbrtInput,   mbdt16Bit,   107, "Current installed Vial Rack"},
    {"u16_Status_Motor",            2, mbrtInput,   mbdt16Bit,   108, "Current Motor status"},
    {"u16_DigitalIO",               2, mbrtInput,   mbdt16Bit,   109, "Current Digital I/O status"},
    {"u16_CoolingState",            2, mbrtInput,   mbdt16Bit,   110, "Current state of sample cooling"},
    {"u16_SetTemp",                 2, mbrtInput,   mbdt16Bit,   111, "Set temperature on cooling board"},
    {"u16_CoolingState_Internal",   2, mbrtInput,   mbdt16Bit,   112, "Current state of sample cooling on cooling board"},
    {"u16_VialError",               2, mbrtInput,   mbdt16Bit,   113, "Last Vial-# of Vial Error"},
}};

// Five consecutive 16-bit input registers, 117 to 121, kept apart from K7180_Status_Reg. The
// status rows end at 113 and no row in this file maps 114–116, so one read spanning both tables
// would take in three registers that no row names.
inline constexpr std::array<TModBusRegisterRow, 5> K7180_ProgramStatus_Reg{{
    {"u16_ProgramState",          2, mbrtInput,   mbdt16Bit,   117, "Current program status"},
    {"u16_CurrentVial",           2, mbrtInput,   mbdt16Bit,   118, "Current vial"},
    {"u16_CurrentInjection",      2, mbrtInput,   mbdt16Bit,   119, "Current injection"},
    {"u16_CurrentWashCycle",      2, mbrtInput,   mbdt16Bit,   120, "Current wash cycles"},
    {"u16_CurrentAnalysisTime",   2, mbrtInput,   mbdt16Bit,   121, "Current analysis time"},
}};

// The block row MOTORPOS_REGS has length 20 and starts at 129, the same address as its first
// field. The three 32-bit positions take 129–134, two addresses each, and the four 16-bit
// positions take 135–138. Together the fields fill ten 16-bit registers, 20 bytes, which is the
// block row's length.
inline constexpr std::array<TModBusRegisterRow, 8> K7180_MotorPosition_Reg{{
    {"MOTORPOS_REGS",                        20, mbrtInput,   mbdtBlock,   129, "Current motor position of Syringe"},
    {"u32_Device_MotorPos_Syringe",           4, mbrtInput,   mbdt32Bit,   129, "Current motor position of Syringe"},
    {"u32_Device_MotorPos_AirNeedle",         4, mbrtInput,   mbdt32Bit,   131, "Current motor position of Air Needle"},
    {"u32_Device_MotorPos_InjectionNeedle",   4, mbrtInput,   mbdt32Bit,   133, "Current motor position of Injection Needle"},
    {"u16_Device_MotorPos_X",                 2, mbrtInput,   mbdt16Bit,   135, "Current motor position of X-Axis"},
    {"u16_Device_MotorPos_Y",                 2, mbrtInput,   mbdt16Bit,   136, "Current motor position of Y-Axis"},
    {"u16_Device_MotorPos_SValve",            2, mbrtInput,   mbdt16Bit,   137, "Current motor position of Syringe Valve"},
    {"u16_Device_MotorPos_IValve",            2, mbrtInput,   mbdt16Bit,   138, "Current motor position of Injection Valve"},
}};

// Holds the same ten fields, in the same order, as K7180_AnalysisProgram_Reg, with an AP_ prefix.
// These are input registers at 144–156 instead of holding registers at 359–371. Each field here
// sits 215 addresses below its holding counterpart, e.g. u16_AP_AnalysisTime at 152 against
// u16_AnalysisTime at 367.
inline constexpr std::array<TModBusRegisterRow, 10> K7180_ActiveProgram_Reg{{
    {"u32_AP_ProgNumber",             4, mbrtInput,   mbdt32Bit,   144, "Injection Needle depth"},
    {"u32_AP_Depth_NI",               4, mbrtInput,   mbdt32Bit,   146, "Injection Needle depth"},
    {"u32_AP_Depth_NA",               4, mbrtInput,   mbdt32Bit,   148, "Air Needle depth"},
    {"u16_AP_WaitTime",               2, mbrtInput,   mbdt16Bit,   150, "Wait Time before injection"},
    {"u16_AP_InjectionVolume",        2, mbrtInput,   mbdt16Bit,   151, "Injection volume"},
    {"u16_AP_AnalysisTime",           2, mbrtInput,   mbdt16Bit,   152, "Analysis Time [0.1 min]"},
    {"u16_AP_RackTemperature",        2, mbrtInput,   mbdt16Bit,   153, "Rack temperature"},
    {"u16_AP_WashProgram",            2, mbrtInput,   mbdt16Bit,   154, "Wash program"},
    {"u16_AP_Syringe_Speed_Sample",   2, mbrtInput,   mbdt16Bit,   155, "Syringe speed: Sample"},
    {"u16_AP_Syringe_Speed_Wash",     2, mbrtInput,   mbdt16Bit,   156, "Syringe speed: Wash"},
}};

// Twenty-one 16-bit holding registers, 200 to 220, in three runs of seven: acceleration, then
// speed, then step mode. Each run lists the motors in the same order: x, y, syringe, air needle,
// injection needle, syringe valve, injection valve. A motor's speed is therefore at its
// acceleration address plus 7 and its step mode at plus 14; for the x-axis that gives 200, 207 and
// 214.
inline constexpr std::array<TModBusRegisterRow, 21> K7180_MotorSettings_Reg{{
    {"u16_Acc_Motor_X",                      2, mbrtHolding, mbdt16Bit,   200, "Current motor acceleration of x-axis"},
    {"u16_Acc_Motor_Y",                      2, mbrtHolding, mbdt16Bit,   201, "Current motor acceleration of y-axis"},
    {"u16_Acc_Motor_Syringe",                2, mbrtHolding, mbdt16Bit,   202, "Current motor acceleration of syringe"},
    {"u16_Acc_Motor_AirNeedle",              2, mbrtHolding, mbdt16Bit,   203, "Current motor acceleration of air needle"},
    {"u16_Acc_Motor_InjectionNeedle",        2, mbrtHolding, mbdt16Bit,   204, "Current motor acceleration of injection needle"},
    {"u16_Acc_Motor_SyringeValve",           2, mbrtHolding, mbdt16Bit,   205, "Current motor acceleration of syringe valve"},
    {"u16_Acc_Motor_InjectionValve",         2, mbrtHolding, mbdt16Bit,   206, "Current motor acceleration of injection valve"},
    {"u16_Speed_Motor_X",                    2, mbrtHolding, mbdt16Bit,   207, "Current motor speed of x-axis"},
    {"u16_Speed_Motor_Y",                    2, mbrtHolding, mbdt16Bit,   208, "Current motor speed of y-axis"},
    {"u16_Speed_Motor_Syringe",              2, mbrtHolding, mbdt16Bit,   209, "Current motor speed of syringe"},
    {"u16_Speed_Motor_AirNeedle",            2, mbrtHolding, mbdt16Bit,   210, "Current motor speed of air needle"},
    {"u16_Speed_Motor_InjectionNeedle",      2, mbrtHolding, mbdt16Bit,   211, "Current motor speed of injection needle"},
    {"u16_Speed_Motor_SyringeValve",         2, mbrtHolding, mbdt16Bit,   212, "Current motor speed of syringe valve"},
    {"u16_Speed_Motor_InjectionValve",       2, mbrtHolding, mbdt16Bit,   213, "Current motor speed of injection valve"},
    {"u16_StepMode_Motor_X",                 2, mbrtHolding, mbdt16Bit,   214, "Current step mode of x-axis"},
    {"u16_StepMode_Motor_Y",                 2, mbrtHolding, mbdt16Bit,   215, "Current step mode of y-axis"},
    {"u16_StepMode_Motor_Syringe",           2, mbrtHolding, mbdt16Bit,   216, "Current step mode of syringe"},
    {"u16_StepMode_Motor_AirNeedle",         2, mbrtHolding, mbdt16Bit,   217, "Current step mode of air needle"},
    {"u16_StepMode_Motor_InjectionNeedle",   2, mbrtHolding, mbdt16Bit,   218, "Current step mode of injection needle"},
    {"u16_StepMode_Motor_SyringeValve",      2, mbrtHolding, mbdt16Bit,   219, "Current step mode of syringe valve"},
    {"u16_StepMode_Motor_InjectionValve",    2, mbrtHolding, mbdt16Bit,   220, "Current step mode of injection valve"},
}};

// The 32-bit limits at 229, 231 and 233 take two addresses each, so the 16-bit x and y limits
// follow at 235 and 236. No row in this file covers 221–228, the stretch between the motor
// settings and these limits.
inline constexpr std::array<TModBusRegisterRow, 5> K7180_MotorLimits_Reg{{
    {"u32_MaxMotor_Syringe",           4, mbrtHolding, mbdt32Bit,   229, "Max. move limit for syringe"},
    {"u32_MaxMotor_AirNeedle",         4, mbrtHolding, mbdt32Bit,   231, "Max. move limit for air needle"},
    {"u32_MaxMotor_InjectionNeedle",   4, mbrtHolding, mbdt32Bit,   233, "Max. move limit for injection needle"},
    {"u16_MaxMotor_X",                 2, mbrtHolding, mbdt16Bit,   235, "Max. move limit for x-axis"},
    {"u16_MaxMotor_Y",                 2, mbrtHolding, mbdt16Bit,   236, "Max. move limit for y-axis"},
}};

// This layout repeats in the wash-port, reagents, rack and variable-position tables. It is the
// injection-needle depth, then the air-needle depth, both 32-bit and two addresses apart, then
// 16-bit x and y positions. The injection port uses 249–254.
inline constexpr std::array<TModBusRegisterRow, 4> K7180_IPort_Position_Reg{{
    {"u32_IPort_Depth_NI",   4, mbrtHolding, mbdt32Bit,   249, "Injection Port: Injection Needle depth"},
    {"u32_IPort_Depth_NA",   4, mbrtHolding, mbdt32Bit,   251, "Injection Port: Air Needle depth"},
    {"u16_IPort_PosX",       2, mbrtHolding, mbdt16Bit,   253, "Injection Port: x-axis position"},
    {"u16_IPort_PosY",       2, mbrtHolding, mbdt16Bit,   254, "Injection Port: y-axis position"},
}};

// Same layout as the injection port, shifted up by 10 to 259–264. The depth rows at 259 and 261
// and the positions at 263 and 264 each sit exactly 10 above their injection-port counterparts.
inline constexpr std::array<TModBusRegisterRow, 4> K7180_WPort_Position_Reg{{
    {"u32_WPort_Depth_NI",   4, mbrtHolding, mbdt32Bit,   259, "Wash Port: Injection Needle depth"},
    {"u32_WPort_Depth_NA",   4, mbrtHolding, mbdt32Bit,   261, "Wash Port: Air Needle depth"},
    {"u16_WPort_PosX",       2, mbrtHolding, mbdt16Bit,   263, "Wash Port: x-axis position"},
    {"u16_WPort_PosY",       2, mbrtHolding, mbdt16Bit,   264, "Wash Port: y-axis position"},
}};

// Extends the port layout with a vial grid. After the two depths at 269 and 271 come the start x/y
// and end x/y at 273–276, then the vial counts per axis at 277 and 278. That is eight rows over
// ten addresses, because each depth takes two.
inline constexpr std::array<TModBusRegisterRow, 8> K7180_Reagents_Position_Reg{{
    {"u32_Reagents_Depth_NI",   4, mbrtHolding, mbdt32Bit,   269, "Reagents: Injection Needle depth"},
    {"u32_Reagents_Depth_NA",   4, mbrtHolding, mbdt32Bit,   271, "Reagents: Air Needle depth"},
    {"u16_Reagents_Start_X",    2, mbrtHolding, mbdt16Bit,   273, "Reagents: x-axis start position"},
    {"u16_Reagents_Start_Y",    2, mbrtHolding, mbdt16Bit,   274, "Reagents: y-axis start position"},
    {"u16_Reagents_End_X",      2, mbrtHolding, mbdt16Bit,   275, "Reagents: x-axis end position"},
    {"u16_Reagents_End_Y",      2, mbrtHolding, mbdt16Bit,   276, "Reagents: y-axis end position"},
    {"u16_Reagents_NumX",       2, mbrtHolding, mbdt16Bit,   277, "Reagents: x-axis # of vials"},
    {"u16_Reagents_NumY",       2, mbrtHolding, mbdt16Bit,   278, "Reagents: y-axis # of vials"},
}};

// Same eight-row grid layout as the reagents table, starting at 284, 15 addresses after the
// reagents block. The depths are at 284 and 286 and the grid rows at 288–293.
inline constexpr std::array<TModBusRegisterRow, 8> K7180_Rack1_Position_Reg{{
    {"u32_Rack1_Depth_NI",   4, mbrtHolding, mbdt32Bit,   284, "Rack1: Injection Needle depth"},
    {"u32_Rack1_Depth_NA",   4, mbrtHolding, mbdt32Bit,   286, "Rack1: Air Needle depth"},
    {"u16_Rack1_Start_X",    2, mbrtHolding, mbdt16Bit,   288, "Rack1: x-axis start position"},
    {"u16_Rack1_Start_Y",    2, mbrtHolding, mbdt16Bit,   289, "Rack1: y-axis start position"},
    {"u16_Rack1_End_X",      2, mbrtHolding, mbdt16Bit,   290, "Rack1: x-axis end position"},
    {"u16_Rack1_End_Y",      2, mbrtHolding, mbdt16Bit,   291, "Rack1: y-axis end position"},
    {"u16_Rack1_NumX",       2, mbrtHolding, mbdt16Bit,   292, "Rack1: x-axis # of vials"},
    {"u16_Rack1_NumY",       2, mbrtHolding, mbdt16Bit,   293, "Rack1: y-axis # of vials"},
}};

// Starts at 299, again 15 after Rack1, with the same layout: depths at 299 and 301, grid rows at
// 303–308.
inline constexpr std::array<TModBusRegisterRow, 8> K7180_Rack2_Position_Reg{{
    {"u32_Rack2_Depth_NI",   4, mbrtHolding, mbdt32Bit,   299, "Rack2: Injection Needle depth"},
    {"u32_Rack2_Depth_NA",   4, mbrtHolding, mbdt32Bit,   301, "Rack2: Air Needle depth"},
    {"u16_Rack2_Start_X",    2, mbrtHolding, mbdt16Bit,   303, "Rack2: x-axis start position"},
    {"u16_Rack2_Start_Y",    2, mbrtHolding, mbdt16Bit,   304, "Rack2: y-axis start position"},
    {"u16_Rack2_End_X",      2, mbrtHolding, mbdt16Bit,   305, "Rack2: x-axis end position"},
    {"u16_Rack2_End_Y",      2, mbrtHolding, mbdt16Bit,   306, "Rack2: y-axis end position"},
    {"u16_Rack2_NumX",       2, mbrtHolding, mbdt16Bit,   307, "Rack2: x-axis # of vials"},
    {"u16_Rack2_NumY",       2, mbrtHolding, mbdt16Bit,   308, "Rack2: y-axis # of vials"},
}};

// Starts at 319, 20 after Rack2 rather than 15, so a rack's addresses cannot be derived by a fixed
// step from Rack1. The depths are at 319 and 321 and the grid rows at 323–328.
inline constexpr std::array<TModBusRegisterRow, 8> K7180_Rack3_Position_Reg{{
    {"u32_Rack3_Depth_NI",   4, mbrtHolding, mbdt32Bit,   319, "Rack3: Injection Needle depth"},
    {"u32_Rack3_Depth_NA",   4, mbrtHolding, mbdt32Bit,   321, "Rack3: Air Needle depth"},
    {"u16_Rack3_Start_X",    2, mbrtHolding, mbdt16Bit,   323, "Rack3: x-axis start position"},
    {"u16_Rack3_Start_Y",    2, mbrtHolding, mbdt16Bit,   324, "Rack3: y-axis start position"},
    {"u16_Rack3_End_X",      2, mbrtHolding, mbdt16Bit,   325, "Rack3: x-axis end position"},
    {"u16_Rack3_End_Y",      2, mbrtHolding, mbdt16Bit,   326, "Rack3: y-axis end position"},
    {"u16_Rack3_NumX",       2, mbrtHolding, mbdt16Bit,   327, "Rack3: x-axis # of vials"},
    {"u16_Rack3_NumY",       2, mbrtHolding, mbdt16Bit,   328, "Rack3: y-axis # of vials"},
}};

// The port layout again, at 339–344, 20 after the Rack3 start. Two 32-bit depths sit at 339 and
// 341, then x at 343 and y at 344.
inline constexpr std::array<TModBusRegisterRow, 4> K7180_Variable_Position_Reg{{
    {"u32_VPos_Depth_NI",   4, mbrtHolding, mbdt32Bit,   339, "Variable-Position: Injection Needle depth"},
    {"u32_VPos_Depth_NA",   4, mbrtHolding, mbdt32Bit,   341, "Variable-Position: Air Needle depth"},
    {"u16_VPos_PosX",       2, mbrtHolding, mbdt16Bit,   343, "Variable-Position: x-axis position"},
    {"u16_VPos_PosY",       2, mbrtHolding, mbdt16Bit,   344, "Variable-Position: y-axis position"},
}};

// The 32-bit step count takes 349 and 350, so the 16-bit volume row follows at 351.
inline constexpr std::array<TModBusRegisterRow, 2> K7180_Syringe_Reg{{
    {"u32_Syringe_Steps",    4, mbrtHolding, mbdt32Bit,   349, "Syringe steps for full volume"},
    {"u16_Syringe_Volume",   2, mbrtHolding, mbdt16Bit,   351, "Syringe total volume"},
}};

// Holding registers 359–371 with the same fields, in the same order, as the input table
// K7180_ActiveProgram_Reg at 144–156. Each field here is at its input counterpart's address plus
// 215; e.g. u16_WaitTime at 365 matches u16_AP_WaitTime at 150. The three 32-bit rows take
// 359–364, two addresses each.
inline constexpr std::array<TModBusRegisterRow, 10> K7180_AnalysisProgram_Reg{{
    {"u32_ProgNumber",             4, mbrtHolding, mbdt32Bit,   359, "Injection Needle depth"},
    {"u32_Depth_NI",               4, mbrtHolding, mbdt32Bit,   361, "Injection Needle depth"},
    {"u32_Depth_NA",               4, mbrtHolding, mbdt32Bit,   363, "Air Needle depth"},
    {"u16_WaitTime",               2, mbrtHolding, mbdt16Bit,   365, "Wait Time before injection"},
    {"u16_InjectionVolume",        2, mbrtHolding, mbdt16Bit,   366, "Injection volume"},
    {"u16_AnalysisTime",           2, mbrtHolding, mbdt16Bit,   367, "Analysis Time [0.1 min]"},
    {"u16_RackTemperature",        2, mbrtHolding, mbdt16Bit,   368, "Rack temperature"},
    {"u16_WashProgram",            2, mbrtHolding, mbdt16Bit,   369, "Wash program"},
    {"u16_Syringe_Speed_Sample",   2, mbrtHolding, mbdt16Bit,   370, "Syringe speed: Sample"},
    {"u16_Syringe_Speed_Wash",     2, mbrtHolding, mbdt16Bit,   371, "Syringe speed: Wash"},
}};

// A 32-bit program number at 374, taking 374 and 375, then three 16-bit rows at 376–378 for the
// start vial, end vial and injections per vial.
inline constexpr std::array<TModBusRegisterRow, 4> K7180_SampleSequence_Reg{{
    {"u32_SeqProgNumber",   4, mbrtHolding, mbdt32Bit,   374, "Sequence Analysis program-#"},
    {"u16_Vial_Start",      2, mbrtHolding, mbdt16Bit,   376, "Sequence start vial"},
    {"u16_Vial_End",        2, mbrtHolding, mbdt16Bit,   377, "Sequence end vial"},
    {"u16_Injections",      2, mbrtHolding, mbdt16Bit,   378, "Injections per vial"},
}};

// Addresses run 389–401 except for u16_SendInject at 405, which sits between the rows at 397 and
// 398. The table is therefore not in address order, and code that needs its span must not assume
// the last row holds the highest address. The 32-bit vial sensor depth takes 389 and 390.
inline constexpr std::array<TModBusRegisterRow, 13> K7180_SystemSettings_Reg{{
    {"u32_VialSensorDepth",   4, mbrtHolding, mbdt32Bit,   389, "Vial Sensor Depth"},
    {"u16_AirSegment",        2, mbrtHolding, mbdt16Bit,   391, "Air Segment"},
    {"u16_Liquid_WaitTime",   2, mbrtHolding, mbdt16Bit,   392, "Liquid Wait Time"},
    {"u16_TransferSegment",   2, mbrtHolding, mbdt16Bit,   393, "Injection transfer segment"},
    {"u16_ExtraVolume",       2, mbrtHolding, mbdt16Bit,   394, "Sample extra volume"},
    {"u16_ImpulseLength",     2, mbrtHolding, mbdt16Bit,   395, "Digital I/O pulse length"},
    {"u16_SampleLoop",        2, mbrtHolding, mbdt16Bit,   396, "Sample loop volume"},
    {"u16_VialSensor",        2, mbrtHolding, mbdt16Bit,   397, "Use Vial Sensor"},
    {"u16_SendInject",        2, mbrtHolding, mbdt16Bit,   405, "Send digital :INJECT"},
    {"u16_SyringeType",       2, mbrtHolding, mbdt16Bit,   398, "Syringe Drive type"},
    {"u16_AvailRackNum",      2, mbrtHolding, mbdt16Bit,   399, "Number of available Racks"},
    {"u16_SampleTemp",        2, mbrtHolding, mbdt16Bit,   400, "Sample Temperature"},
    {"u16_InjectStatic",      2, mbrtHolding, mbdt16Bit,   401, "Static Injection Signal"},
}};

// Two 16-bit holding registers at 409 and 410. They sit just above u16_SendInject at 405 but
// belong to a separate table.
inline constexpr std::array<TModBusRegisterRow, 2> K7180_Utils_Reg{{
    {"u16_MovePos1",   2, mbrtHolding, mbdt16Bit,   409, "Move position 1"},
    {"u16_MovePos2",   2, mbrtHolding, mbdt16Bit,   410, "Move position 2"},
}};

// Fifteen command rows at consecutive holding registers 449–463, one 16-bit register each. A
// command's address is therefore 449 plus its row index; e.g. K7180CmdsOwner_MoveToVial at index
// 14 is at 463.
inline constexpr std::array<TModBusRegisterRow, 15> K7180_OwnerCmds_Reg{{
    {"K7180CmdsOwner_ResetAll",          2, mbrtHolding, mbdt16Bit,   449, "Reset all params to default values"},
    {"K7180CmdsOwner_ResetIValve",       2, mbrtHolding, mbdt16Bit,   450, "Reset total cycles of Injection Valve"},
    {"K7180CmdsOwner_ResetSValve",       2, mbrtHolding, mbdt16Bit,   451, "Reset total cycles of Syringe Valve"},
    {"K7180CmdsOwner_InitAllAxis",       2, mbrtHolding, mbdt16Bit,   452, "Initialize all axis"},
    {"K7180CmdsOwner_InitAxis",          2, mbrtHolding, mbdt16Bit,   453, "Initialize selected axis"},
    {"K7180CmdsOwner_MoveAxis",          2, mbrtHolding, mbdt16Bit,   454, "Move selected axis"},
    {"K7180CmdsOwner_MoveXYAxis",        2, mbrtHolding, mbdt16Bit,   455, "Move x/y-axis together "},
    {"K7180CmdsOwner_InjectionValve",    2, mbrtHolding, mbdt16Bit,   456, "Move injection valve"},
    {"K7180CmdsOwner_SyringeValve",      2, mbrtHolding, mbdt16Bit,   457, "Move syringe valve"},
    {"K7180CmdsOwner_SetOutputs",        2, mbrtHolding, mbdt16Bit,   458, "Set Digital I/O Outputs"},
    {"K7180CmdsOwner_SetInjectSignal",   2, mbrtHolding, mbdt16Bit,   459, "Trigger Pulsed Injection Signal Output"},
    {"K7180CmdsOwner_InitXYAxis",        2, mbrtHolding, mbdt16Bit,   460, "Initialize X/Y-axis"},
    {"K7180CmdsOwner_StartCooling",      2, mbrtHolding, mbdt16Bit,   461, "Start sample tray cooling"},
    {"K7180CmdsOwner_StopCooling",       2, mbrtHolding, mbdt16Bit,   462, "Stop sample tray cooling"},
    {"K7180CmdsOwner_MoveToVial",        2, mbrtHolding, mbdt16Bit,   463, "Move to a specific position"},
}};

// Eleven command rows at consecutive holding registers 499–509, so the address is 499 plus the row
// index; e.g. K7180CmdsUser_InjectVial at index 5 is at 504. The two port-specific wash commands
// are the last two rows.
inline constexpr std::array<TModBusRegisterRow, 11> K7180_UserCmds_Reg{{
    {"K7180CmdsUser_StartProgram",     2, mbrtHolding, mbdt16Bit,   499, "Start sample sequence"},
    {"K7180CmdsUser_StopProgram",      2, mbrtHolding, mbdt16Bit,   500, "Stop sample sequence"},
    {"K7180CmdsUser_DoWash",           2, mbrtHolding, mbdt16Bit,   501, "Start wash program"},
    {"K7180CmdsUser_LoadProgram",      2, mbrtHolding, mbdt16Bit,   502, "Load Analysis Program from FRAM"},
    {"K7180CmdsUser_SaveProgram",      2, mbrtHolding, mbdt16Bit,   503, "Load Analysis Program from FRAM"},
    {"K7180CmdsUser_InjectVial",       2, mbrtHolding, mbdt16Bit,   504, "Inject from specified vial"},
    {"K7180CmdsUser_ClearVialError",   2, mbrtHolding, mbdt16Bit,   505, "Clear Vial Error"},
    {"K7180CmdsUser_GotoServicePos",   2, mbrtHolding, mbdt16Bit,   506, "Goto Service-Position"},
    {"K7180CmdsUser_StopAxis",         2, mbrtHolding, mbdt16Bit,   507, "Stop Axis"},
    {"K7180CmdsUser_DoWash_IP",        2, mbrtHolding, mbdt16Bit,   508, "Start wash program (Wash-Port)"},
    {"K7180CmdsUser_DoWash_WP",        2, mbrtHolding, mbdt16Bit,   509, "Start wash program (Injection-Port)"},
}};
// clang-format on
