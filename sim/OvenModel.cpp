// The column oven's gas sensor: its resistance drifts slowly around the calibration resistance.
#include "sim/InstrumentModel.h"

#include <cmath>

namespace {

class TOvenModel : public TInstrumentModel
{
public:
    void Initialise(TRegisterBank& bank) override
    {
        bank.Set(QStringLiteral("u16_GasSensorAlarmThresholdPPM"), 400);
        bank.Set(QStringLiteral("u16_GasSensorCalibrationResistance"), 10000);
        bank.Set(QStringLiteral("u16_GasSensorAlarmEnabled"), 1);
        Advance(bank, 0);
    }

    void Advance(TRegisterBank& bank, qint64 nowMs) override
    {
        // A sensor warming up: a slow settling plus a five-minute wave of a few percent.
        const double minutes = double(nowMs) / 60000.0;
        const double base = std::max<double>(1000.0, double(bank.Get(QStringLiteral("u16_GasSensorCalibrationResistance"))));
        const double value = base * (1.0 + 0.08 * std::exp(-minutes / 2.0) + 0.03 * std::sin(minutes * 2.0 * M_PI / 5.0));
        bank.Set(QStringLiteral("u32_GasSensorCurrentResistance"), std::lround(std::min(value, 65535.0)));
    }
};

} // namespace

std::unique_ptr<TInstrumentModel> CreateOvenModel()
{
    return std::make_unique<TOvenModel>();
}
