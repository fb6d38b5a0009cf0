// UV/Vis detector registers.
#pragma once

#include "modbus/RegisterRow.h"

// clang-format off
// Field, Length, Type, Data, Address, Description

inline constexpr std::array<TModBusRegisterRow, 8> K6040_DeviceParams_Reg{{
    {"u16_SampleToAvg",            2, mbrtHolding, mbdt16Bit,   300, "Samples-To-Average"},
    {"u16_SamplingWaitState",      2, mbrtHolding, mbdt16Bit,   301, "Sampling Wait-State [# samples]"},
    {"u16_DAC_Offset_Zero_1",      2, mbrtHolding, mbdt16Bit,   302, "DAC Offset Zero Channel-1"},
    {"u16_DAC_Offset_Zero_2",      2, mbrtHolding, mbdt16Bit,   303, "DAC Offset Zero Channel-2"},
    {"u16_DAC_Offset_Span_1",      2, mbrtHolding, mbdt16Bit,   304, "DAC Offset Span Channel-1"},
    {"u16_DAC_Offset_Span_2",      2, mbrtHolding, mbdt16Bit,   305, "DAC Offset Span Channel-2"},
    {"u16_Integration_Time",       2, mbrtHolding, mbdt16Bit,   306, "Integration Time [msec]"},
    {"u16_Integration_Time_Vis",   2, mbrtHolding, mbdt16Bit,   308, "Integration Time Vis [msec]"},
}};

// Holding registers for run settings, not at contiguous addresses. The first row has length 8 at
// 232, and the next row starts four addresses later at 236. After that, 238–241, 244–245 and 247
// belong to no row. A reader that spans the table from its first to its last address therefore
// takes in registers that no row names.
inline constexpr std::array<TModBusRegisterRow, 7> K6040_RunParams_Reg{{
    {"u64_ScanProgToModify",   8, mbrtHolding, mbdt16Bit,   232, "Risetime Channel-1 [msec]"},
    {"u16_Risetime_Ch1",       2, mbrtHolding, mbdt16Bit,   236, "Risetime Channel-1 [msec]"},
    {"u16_Risetime_Ch2",       2, mbrtHolding, mbdt16Bit,   237, "Risetime Channel-2 [msec]"},
    {"u16_Wavelength_Ch1",     2, mbrtHolding, mbdt16Bit,   242, "Wavelength Channel-1"},
    {"u16_Wavelength_Ch2",     2, mbrtHolding, mbdt16Bit,   243, "Wavelength Channel-2"},
    {"u16_DataRate",           2, mbrtHolding, mbdt16Bit,   246, "Data-rate [Hz]"},
    {"u16_FilterWL",           2, mbrtHolding, mbdt16Bit,   248, "Wavelength of cut-off Filter [nm]"},
}};

// Input registers, not in address order: the signal rows at 102–108 come first, then the scan
// blocks from 186, the lamp and state rows around 1490–1520, and the dark-current and absorption
// rows at 114–121 last. Each scan block starts 408 addresses after the one before (186, 594, 1002,
// 1410, 1818, 2226), which equals its length. u32_AU_Data begins at 1410, the same start as
// u32_Scan_Data_4. The two absorption rows have length 4 and the 32-bit data type in their
// columns, whatever their u16 prefix.
inline constexpr std::array<TModBusRegisterRow, 25> K6040_Status_Reg{{
    {"u32_Signal_Ref_1",        4, mbrtInput,   mbdt32Bit,   102, "Reference Signal Channel-1"},
    {"u32_Signal_Sig_1",        4, mbrtInput,   mbdt32Bit,   104, "Cell Signal Channel-1"},
    {"u32_Signal_Ref_2",        4, mbrtInput,   mbdt32Bit,   106, "Reference Signal Channel-2"},
    {"u32_Signal_Sig_2",        4, mbrtInput,   mbdt32Bit,   108, "Cell Signal Channel-2"},
    {"u32_Scan_Data_1",       408, mbrtInput,   mbdt32Bit,   186, "Scan Data Block 1"},
    {"u32_Scan_Data_2",       408, mbrtInput,   mbdt32Bit,   594, "Scan Data Block 2"},
    {"u32_Scan_Data_3",       408, mbrtInput,   mbdt32Bit,  1002, "Scan Data Block 3"},
    {"u32_Scan_Data_4",       408, mbrtInput,   mbdt32Bit,  1410, "Scan Data Block 4"},
    {"u32_Scan_Data_5",       408, mbrtInput,   mbdt32Bit,  1818, "Scan Data Block 5"},
    {"u32_Scan_Data_6",       408, mbrtInput,   mbdt32Bit,  2226, "Scan Data Block 6"},
    {"u32_AU_Data",           160, mbrtInput,   mbdt32Bit,  1410, "Scan Data"},
    {"u32_Runtime_D2",          4, mbrtInput,   mbdt32Bit,  1490, "Deuterium-Lamp runtime [s]"},
    {"u32_Ignitions_D2",        4, mbrtInput,   mbdt32Bit,  1492, "Deuterium-Lamp ignitions"},
    {"u32_Energy_D2",           4, mbrtInput,   mbdt32Bit,  1494, "Deuterium-Lamp energy [%]"},
    {"u16_StartAddress_AU",     2, mbrtInput,   mbdt16Bit,  1512, "Start-Address for AU data"},
    {"u16_DataCount_AU",        2, mbrtInput,   mbdt16Bit,  1513, "Data-Count of AU data"},
    {"u16_DetectorState",       2, mbrtInput,   mbdt16Bit,  1516, "Detector state"},
    {"u16_TransmissionState",   2, mbrtInput,   mbdt16Bit,  1517, "Detector signal transmission state"},
    {"u16_LampState",           2, mbrtInput,   mbdt16Bit,  1518, "Detector lamps state"},
    {"u16_Wavelength_1",        2, mbrtInput,   mbdt16Bit,  1519, "Wavelength Channel-1"},
    {"u16_Wavelength_2",        2, mbrtInput,   mbdt16Bit,  1520, "Wavelength Channel-2"},
    {"u16_DarkCur_Ref",         2, mbrtInput,   mbdt16Bit,   120, "Dark Current (Reference)"},
    {"u16_DarkCur_Sig",         2, mbrtInput,   mbdt16Bit,   121, "Dark Current (Signal)"},
    {"u16_Absorbtion_1",        4, mbrtInput,   mbdt32Bit,   114, "Absorbtion (CH-1)"},
    {"u16_Absorbtion_2",        4, mbrtInput,   mbdt32Bit,   116, "Absorbtion (CH-2)"},
}};

// Five command rows at consecutive holding registers 350–354, one 16-bit register each. They lie
// between the parameter rows ending at 308 and the user commands from 400. Starting an online scan
// appears both here at 353 and among the user commands at 411: two addresses with the same
// description.
inline constexpr std::array<TModBusRegisterRow, 5> K6040_OwnerCmds_Reg{{
    {"CMD_Owner_Transmission",   2, mbrtHolding, mbdt16Bit,   350, "Set Transmission state"},
    {"CMD_Owner_ResetD2",        2, mbrtHolding, mbdt16Bit,   351, "Reset Deuterium-Lamp parameters"},
    {"CMD_Owner_ResetDefault",   2, mbrtHolding, mbdt16Bit,   352, "Reset to default parameters"},
    {"CMD_Owner_StartScan",      2, mbrtHolding, mbdt16Bit,   353, "Start Online-Scan"},
    {"CMD_Owner_DACTest",        2, mbrtHolding, mbdt16Bit,   354, "Set DAC Output"},
}};

// Ten user command rows. The first, at 151, matches the save row of K5530_OwnerCmds_Reg. The rest
// run from 400 to 415 with gaps at 404, 406–410 and 413, so a command's address cannot be worked
// out from its row index.
inline constexpr std::array<TModBusRegisterRow, 10> K6040_UserCmds_Reg{{
    {"CMD_User_Orvan_Save",       2, mbrtHolding, mbdt16Bit,   151, "Save instrument information parameters"},
    {"CMD_User_Autozero",         2, mbrtHolding, mbdt16Bit,   400, "Execute Autozero"},
    {"CMD_User_Calibrate",        2, mbrtHolding, mbdt16Bit,   401, "Start (Re)Calibration"},
    {"CMD_User_TransmitSignal",   2, mbrtHolding, mbdt16Bit,   402, "Absorbtion Signal Transmission"},
    {"CMD_User_ChannelMode",      2, mbrtHolding, mbdt16Bit,   403, "Set Channel-Mode"},
    {"CMD_User_SetLamps",         2, mbrtHolding, mbdt16Bit,   405, "Set Lamps"},
    {"CMD_User_StartScan",        2, mbrtHolding, mbdt16Bit,   411, "Start Online-Scan"},
    {"CMD_User_StopScan",         2, mbrtHolding, mbdt16Bit,   412, "Stop Online-Scan"},
    {"CMD_User_ScanSave",         2, mbrtHolding, mbdt16Bit,   414, "Save Scan Program"},
    {"CMD_User_ScanSelect",       2, mbrtHolding, mbdt16Bit,   415, "Modify Scan Program"},
}};
// clang-format on
