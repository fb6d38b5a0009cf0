// The vacuum degasser: a vacuum pump pulls the chamber down from room pressure to the set vacuum level;
// in hysteresis mode it stops there and starts again when leakage has raised the pressure by the
// hysteresis, in continuous mode it holds the level.
#include "sim/InstrumentModel.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double RoomPressure = 1013.0; // mbar
constexpr double PumpFloor = 30.0;      // mbar, the best the pump can do
constexpr double Leakage = 1.0;         // mbar per second while the pump stands
// Pull-down rate per motor step per second: at the medium speed of 800 the chamber falls from room
// pressure to 800 mbar in about 12 s, ln((1013 - 30) / (800 - 30)) / (800 * 2.5e-5) = 12.2 s.
constexpr double RatePerStep = 2.5e-5;
// Time the model catches up at most in one step; after it the chamber is long settled.
constexpr qint64 MaxCatchUpMs = 10 * 60 * 1000;

class TDegasserModel : public TInstrumentModel
{
public:
    void Initialise(TRegisterBank& bank) override
    {
        bank.Set(QStringLiteral("u16_OperationMode"), 1);
        bank.Set(QStringLiteral("u16_MotorSpeed_Low"), 400);
        bank.Set(QStringLiteral("u16_MotorSpeed_Medium"), 800);
        bank.Set(QStringLiteral("u16_MotorSpeed_High"), 1200);
        bank.Set(QStringLiteral("u16_MotorAcc"), 32);
        bank.Set(QStringLiteral("u16_VacuumFailTime"), 1800);
        bank.Set(QStringLiteral("u16_Hysteresis"), 20);
        bank.Set(QStringLiteral("u16_VacuumLevel"), 800);
        bank.Set(QStringLiteral("u16_SelectedSpeed"), 1);
        FPressure = RoomPressure;
        FPumpOn = true;
        FLastMs = 0;
        Publish(bank);
    }

    void Advance(TRegisterBank& bank, qint64 nowMs) override
    {
        const qint64 elapsed = std::clamp<qint64>(nowMs - FLastMs, 0, MaxCatchUpMs);
        FLastMs = nowMs;
        Run(bank, double(elapsed) / 1000.0);
        Publish(bank);
    }

private:
    // Selected speed 0 is the low, 1 the medium and 2 (or more) the high motor speed.
    static double MotorSpeed(const TRegisterBank& bank)
    {
        static const char* const speeds[] = {"u16_MotorSpeed_Low", "u16_MotorSpeed_Medium",
                                             "u16_MotorSpeed_High"};
        const auto selected = std::min<std::int64_t>(bank.Get(QStringLiteral("u16_SelectedSpeed")), 2);
        return double(bank.Get(QLatin1String(speeds[selected])));
    }

    // Advances the chamber by `seconds`, switching the pump exactly where the pressure crosses its limits.
    void Run(const TRegisterBank& bank, double seconds)
    {
        const double level = double(bank.Get(QStringLiteral("u16_VacuumLevel")));
        const bool continuous = bank.Get(QStringLiteral("u16_OperationMode")) == 0;
        const double restart =
            level + (continuous ? 0.0 : double(bank.Get(QStringLiteral("u16_Hysteresis"))));
        const double rate = RatePerStep * MotorSpeed(bank);

        while (seconds > 0) {
            if (restart <= level && FPressure == level) {
                // Continuous: the pump runs just fast enough to hold the level.
                FPumpOn = true;
                return;
            }
            if (FPumpOn) {
                if (FPressure <= level) {
                    FPumpOn = false;
                    continue;
                }
                if (rate <= 0)
                    return; // a motor speed of 0 moves nothing
                const bool reaches =
                    level > PumpFloor &&
                    std::log((FPressure - PumpFloor) / (level - PumpFloor)) / rate <= seconds;
                if (!reaches) {
                    FPressure = PumpFloor + (FPressure - PumpFloor) * std::exp(-rate * seconds);
                    return;
                }
                seconds -= std::log((FPressure - PumpFloor) / (level - PumpFloor)) / rate;
                FPressure = level;
                FPumpOn = false;
            } else {
                if (FPressure >= restart) {
                    FPumpOn = true;
                    continue;
                }
                // Leakage stops at room pressure, so a restart point above it is never reached.
                const bool reaches = restart <= RoomPressure && (restart - FPressure) / Leakage <= seconds;
                if (!reaches) {
                    FPressure = std::min(RoomPressure, FPressure + Leakage * seconds);
                    return;
                }
                seconds -= (restart - FPressure) / Leakage;
                FPressure = restart;
                FPumpOn = true;
            }
        }
    }

    void Publish(TRegisterBank& bank) const
    {
        bank.Set(QStringLiteral("u16_Vacuum"), std::lround(std::clamp(FPressure, 0.0, 65535.0)));
    }

    double FPressure = RoomPressure;
    bool FPumpOn = true;
    qint64 FLastMs = 0;
};

} // namespace

std::unique_ptr<TInstrumentModel> CreateDegasserModel()
{
    return std::make_unique<TDegasserModel>();
}
