// The two blocks the status column shows: the status block (STATUS_REGS, 11 input registers from 100, 44
// hex digits) and the position block (MOTORPOS_REGS, 10 input registers from 129, 40 digits). A block
// arrives without the 32-bit word swap, so its 32-bit counters and positions come low word first.
// Empty data (a read that timed out) decodes as zeros: counters 0, sensors off, every motor running.
#pragma once

#include "autosampler/core/AutosamplerUnits.h"

#include <QString>

#include <array>

enum TDigitalIO : std::uint8_t
{
    dioOutput1,
    dioOutput2,
    dioInput1,
    dioInput2,
    dioInput3,
    DigitalIOCount
};

struct TK7180StatusBlock
{
    QString CyclesI;                        // decimal
    QString CyclesS;                        // decimal
    QString Temperature;                    // °C, one decimal
    std::array<bool, AxisCount> SensorOn{}; // by axis code
    bool VialSensorOn = false;
    QString InstalledRack;                   // the four digits as they came
    std::array<bool, AxisCount> MotorIdle{}; // by axis code
    std::array<bool, DigitalIOCount> DigitalIO{};
};

struct TK7180PositionBlock
{
    std::array<QString, AxisCount> Position; // mm, one decimal; empty for the two valves
    QString SyringeValve;                    // "WASH" or "NEEDLE"
    QString InjectionValve;                  // "INJECT" or "LOAD"
};

TK7180StatusBlock DecodeStatusRegs(const QString& data);
TK7180PositionBlock DecodePositionRegs(const QString& data);

// The bit of the sensor word (u16_Status_LS) that belongs to a motor, and that of the vial sensor.
int SensorBit(TAxis axis);
inline constexpr int VialSensorBit = 12;

inline QString OnOffText(bool on)
{
    return on ? QStringLiteral("ON") : QStringLiteral("OFF");
}
inline QString MotorStateText(bool idle)
{
    return idle ? QStringLiteral("IDLE") : QStringLiteral("RUN");
}
