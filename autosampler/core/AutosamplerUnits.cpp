#include "autosampler/core/AutosamplerUnits.h"

#include "util/StrUtils.h"
#include "util/Units.h"

#include <cmath>
#include <limits>

QString AxisShortName(TAxis axis)
{
    static const char* const names[AxisCount] = {"Y", "NA", "NI", "X", "VI", "S", "VS"};
    return QLatin1String(names[axis]);
}

QString AxisCodeText(TAxis axis)
{
    return Dec2Hex(axis, 4);
}

namespace AutosamplerUnits {

qint64 XYSteps(double mm)
{
    return Units::ToRegister(mm, Units::StepsPerMmXY);
}

qint64 NeedleSteps(double mm)
{
    return Units::ToRegister(mm, Units::StepsPerMmNeedle);
}

qint64 NeedleMoveSteps(double mm)
{
    // Single precision holds every step count a register can take; a value it cannot hold (converting
    // it would be undefined) is far out of range anyway and saturates as the double does.
    if (!(std::fabs(mm) <= double(std::numeric_limits<float>::max()) / Units::StepsPerMmNeedle))
        return RoundHalfEven(mm * Units::StepsPerMmNeedle);
    const auto typed = static_cast<float>(mm);
    const auto steps = static_cast<float>(RoundHalfEven(double(typed) * Units::StepsPerMmNeedle));
    return RoundHalfEven(double(steps));
}

double XYMm(double steps)
{
    return Units::FromRegister(steps, Units::StepsPerMmXY);
}

double NeedleMm(double steps)
{
    return Units::FromRegister(steps, Units::StepsPerMmNeedle);
}

qint64 SpeedRegister(double stepsPerSecond)
{
    return RoundHalfEven(stepsPerSecond / SpeedPerRegister);
}

qint64 SpeedShown(double registerValue)
{
    return RoundHalfEven(registerValue * SpeedPerRegister);
}

} // namespace AutosamplerUnits
