// The pump's parameters: its settings, its degasser's settings and the status read-out with the vacuum.
#pragma once

#include "panels/core/ParameterTable.h"
#include "util/Units.h"

namespace K2040Parameters {

// The pump-head choices by position; the first pump row lists them as its Items.
inline constexpr std::string_view PumpHeadItems[5] = {"Micro - Stainless Steel", "Micro - PEEK",
                                                      "Analytical - Stainless Steel", "Analytical - PEEK",
                                                      "Semi-Preparative - Stainless Steel"};
// The degasser's mode choices, used as Items by the mode row below.
inline constexpr std::string_view DegasserModeItems[2] = {"Continuous Mode", "Hysteresis Mode"};
// The degasser's speed choices, used as Items by the speed row.
inline constexpr std::string_view DegasserSpeedItems[2] = {"Low Speed", "High Speed"};

// Rows with positional fields give, after the kind, the scale and then the decimals. The head
// constant, pressure compensation, compressibility and mixing-cycle factor are kept in thousandths
// and shown with 3 decimals. Pressure zero is a plain integer. The list row sets only its items
// and leaves the rest at their defaults.
inline constexpr TParameterRow PumpSettings[6] = {
    {.Field = "Pump_Head_Installed",
     .Control = "ECBPumphead",
     .Caption = "Pump Head Type:",
     .Kind = TValueKind::ListIndex,
     .Items = PumpHeadItems},
    {"Pump_Head_Constant", "EHeadConstant", "Head Constant (Flow):", TValueKind::Scaled,
     Units::ThousandthsPerUnit, 3},
    {"Pump_Pressure_Compensation", "EPressureComp", "Pressure Compensation:", TValueKind::Scaled,
     Units::ThousandthsPerUnit, 3},
    {"Pump_Compressibility", "ECompressibility", "Compressibility:", TValueKind::Scaled,
     Units::ThousandthsPerUnit, 3},
    {"Pump_Pressure_Zero", "EPressureZero", "Pressure Zero:", TValueKind::Integer},
    {"Pump_MixCycle_Factor", "EMixCycleFactor", "Mixing-Cycle Factor:", TValueKind::Scaled,
     Units::ThousandthsPerUnit, 3},
};

// The vacuum rows are integers with scale 1 and no decimals, followed by their unit and a hint
// text naming the default. The enable row is a flag.
inline constexpr TParameterRow DegasserSettings[6] = {
    {"Pump_Degaser_Enabled", "cbDegasserEnabled", "Degasser Enabled", TValueKind::Flag},
    {.Field = "Pump_Degaser_Mode",
     .Control = "cbDegasserMode",
     .Caption = "Operation Mode:",
     .Kind = TValueKind::ListIndexOrFirst,
     .Items = DegasserModeItems},
    {.Field = "Pump_Degaser_Speed",
     .Control = "cbPumpSpeed",
     .Caption = "Pump Speed:",
     .Kind = TValueKind::ListIndex,
     .Items = DegasserSpeedItems},
    {"Pump_Degaser_VacuumLevel", "EVacLevel", "Vacuum Level:", TValueKind::Integer, 1, 0, " mbar",
     "(default: 800)"},
    {"Pump_Degaser_VacuumTime", "EVacFailTime", "Vacuum-Fail Time:", TValueKind::Integer, 1, 0, " sec.",
     "(default: 180)"},
    {"Pump_Degaser_VacuumHysteresis", "EHysteresis", "Hysteresis:", TValueKind::Integer, 1, 0, " mbar",
     "(default: 20)"},
};

// Flow is shown in ml/min with 3 decimals, using the flow scale the gradient grid also uses.
// Pressure and the shares A to D are kept in tenths and shown with one decimal.
inline constexpr TParameterRow StatusReadout[6] = {
    {"Pump_Status_Flow", "ESFlow", "Flow:", TValueKind::Scaled, Units::FlowPerMlMin, 3, " ml/min"},
    {"Pump_Status_Pressure", "ESPressure", "Pressure:", TValueKind::Scaled, Units::TenthsPerUnit, 1, " bar"},
    {"Pump_Status_A", "ESA", "A", TValueKind::Scaled, Units::TenthsPerUnit, 1, " %"},
    {"Pump_Status_B", "ESB", "B", TValueKind::Scaled, Units::TenthsPerUnit, 1, " %"},
    {"Pump_Status_C", "ESC", "C", TValueKind::Scaled, Units::TenthsPerUnit, 1, " %"},
    {"Pump_Status_D", "ESD", "D", TValueKind::Scaled, Units::TenthsPerUnit, 1, " %"},
};

// The gradient program's cells as typed values, in grid order: Flow, Time, A-% to D-%.
inline constexpr TParameterRow GradientCells[6] = {
    {"", "", "Flow", TValueKind::Scaled, Units::FlowPerMlMin, 3, " ml/min"},
    {"", "", "Time", TValueKind::Scaled, Units::TenthsPerUnit, 1, " min"},
    {"", "", "A-%", TValueKind::Scaled, Units::TenthsPerUnit, 1, " %"},
    {"", "", "B-%", TValueKind::Scaled, Units::TenthsPerUnit, 1, " %"},
    {"", "", "C-%", TValueKind::Scaled, Units::TenthsPerUnit, 1, " %"},
    {"", "", "D-%", TValueKind::Scaled, Units::TenthsPerUnit, 1, " %"},
};

// Read by the vacuum plot's poll, on the K 2047 map at another address.
inline constexpr TParameterRow VacuumReadout{"Vacuum_Level", "ESVacuum", "Vacuum:", TValueKind::Integer, 1, 0,
                                             " mbar"};

} // namespace K2040Parameters
