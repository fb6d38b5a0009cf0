// The detector's settings (offsets, filter, integration times) and its signal analysis read-out.
#pragma once

#include "panels/core/ParameterTable.h"

namespace K6040Parameters {

inline constexpr TParameterRow Settings[7] = {
    {"u16_DAC_Offset_Zero_1", "EOffset_Ch1_0", "Offset-0:"},
    {"u16_DAC_Offset_Span_1", "EOffset_Ch1_1", "Offset-Span:"},
    {"u16_DAC_Offset_Zero_2", "EOffset_Ch2_0", "Offset-0:"},
    {"u16_DAC_Offset_Span_2", "EOffset_Ch2_1", "Offset-Span:"},
    {"u16_FilterWL", "ECutOffWL", "Wavelength:", TValueKind::Integer, 1, 0, " nm"},
    // Tenths of a millisecond: 125 is 12.5 msec.
    {"u16_Integration_Time", "EInteg", "Integration Time:", TValueKind::Scaled, 10, 1, " msec.", "", 3},
    {"u16_Integration_Time_Vis", "EIntegVis", "Integration Time Vis:", TValueKind::Scaled, 10, 1, " msec.",
     "", 3},
};

inline constexpr TParameterRow SignalAnalysis[8] = {
    {"u16_DarkCur_Ref", "EDarkCurRef", "DarkCur. (Ref):"},
    {"u16_DarkCur_Sig", "EDarkCurSig", "DarkCur. (Sig):"},
    {"u32_Signal_Ref_1", "ERef1", "Reference (CH1):"},
    {"u32_Signal_Sig_1", "ESig1", "Signal (CH1):"},
    {"u32_Signal_Ref_2", "ERef2", "Reference (CH2):"},
    {"u32_Signal_Sig_2", "ESig2", "Signal (CH2):"},
    // Thousandths of an absorbance unit: 2500 is 2.500000 AU.
    {"u16_Absorbtion_1", "EAU1", "Absorbtion (CH1):", TValueKind::Scaled, 1000, 6, " AU", "", 8},
    {"u16_Absorbtion_2", "EAU2", "Absorbtion (CH2):", TValueKind::Scaled, 1000, 6, " AU", "", 8},
};

} // namespace K6040Parameters
