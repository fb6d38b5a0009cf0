// The column oven's gas-sensor parameters, in the order they are written.
#pragma once

#include "panels/core/ParameterTable.h"

namespace K3370Parameters {

inline constexpr TParameterRow GasSensorRows[3] = {
    {"u16_GasSensorAlarmThresholdPPM", "ESensorThreshold", "Sensing Threshold:", TValueKind::Integer, 1, 0,
     " ppm"},
    {"u16_GasSensorCalibrationResistance", "ECalibRes", "Calibration Resistance:", TValueKind::Integer, 1, 0,
     " Ohm"},
    {"u16_GasSensorAlarmEnabled", "cbSensorEnabled", "Gas-Sensor Enabled", TValueKind::Flag},
};

} // namespace K3370Parameters
