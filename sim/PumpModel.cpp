// The HPLC pump: pump settings and degasser settings that persist, a 21-step gradient program in the
// holding registers from 332, start (hold at the initial conditions, a second start runs the program) and
// stop, flow, pressure and eluent composition following the run parameters, and the degasser's vacuum.
// With Options bit 1 (high-pressure binary gradient) the pump answers at the K 2047 addresses.
#include "sim/InstrumentModel.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

enum TSimPumpState : std::uint16_t
{
    spsStopped = 0,
    spsHold = 1,
    spsRun = 2
};

// The gradient program: not in the register maps, addressed as the pump documents it.
constexpr std::uint16_t ProgramFirstAddress = 332;
constexpr int ProgramSteps = 21;

std::uint16_t StepAddress(int step)
{
    return step == 0 ? ProgramFirstAddress : static_cast<std::uint16_t>(331 + 6 * step);
}

struct TStep
{
    double FlowUlMin = 0;          // µl/min
    double Minutes = 0;            // when the step is reached, from the start of the run
    std::array<double, 4> Share{}; // tenths of a percent, A to D
};

const char* const DegasserFields[] = {"Pump_Degaser_Enabled",    "Pump_Degaser_Mode",
                                      "Pump_Degaser_Speed",      "Pump_Degaser_VacuumLevel",
                                      "Pump_Degaser_VacuumTime", "Pump_Degaser_VacuumHysteresis"};
const std::int64_t DegasserDefaults[] = {1, 1, 0, 800, 180, 20};

constexpr double AtmosphereMbar = 1013.0;

// Exponential approach of `value` to `target` over `dt` seconds with time constant `tau` seconds.
double Approach(double value, double target, double dt, double tau)
{
    return target + (value - target) * std::exp(-dt / tau);
}

std::uint16_t Clamp16(double value)
{
    return static_cast<std::uint16_t>(std::lround(std::clamp(value, 0.0, 65535.0)));
}

class TPumpModel : public TInstrumentModel
{
public:
    void Initialise(TRegisterBank& bank) override
    {
        FIsK2047 = (bank.Get(QStringLiteral("Options")) & 0x0002) != 0;
        LoadDefaults(bank);
        WriteDegasser(bank, {DegasserDefaults[0], DegasserDefaults[1], DegasserDefaults[2],
                             DegasserDefaults[3], DegasserDefaults[4], DegasserDefaults[5]});
        bank.Set(QStringLiteral("Pump_Runtime"), 0);

        // A short program, so that a first "Read" shows something: 1 ml/min, from 100 % A to 50/50 in
        // 5 minutes, to 100 % B at 10 minutes, back to A at 12.
        const TStep program[] = {
            {1000, 0, {1000, 0, 0, 0}},
            {1000, 5, {500, 500, 0, 0}},
            {1000, 10, {0, 1000, 0, 0}},
            {1000, 12, {1000, 0, 0, 0}},
        };
        for (int step = 0; step < int(std::size(program)); ++step)
            WriteStep(bank, step, program[step]);

        FFlow = 0;
        FPressure = 0;
        FShare = {double(bank.Get(QStringLiteral("Pump_Valve_A"))),
                  double(bank.Get(QStringLiteral("Pump_Valve_B"))),
                  double(bank.Get(QStringLiteral("Pump_Valve_C"))),
                  double(bank.Get(QStringLiteral("Pump_Valve_D")))};
        FVacuum = AtmosphereMbar;
        FLastMs = 0;
        WriteStatus(bank, 0);
    }

    void HoldingWritten(TRegisterBank& bank, std::uint16_t address, int count) override
    {
        auto written = [&](const char* field) {
            const TModBusRegister* row = bank.Map().SelectField(QLatin1String(field));
            return row && row->FAddress >= address && row->FAddress < address + count;
        };
        if (written("Options")) {
            const bool k2047 = (bank.Get(QStringLiteral("Options")) & 0x0002) != 0;
            if (k2047 != FIsK2047) {
                // The degasser settings move with the map; read them all before writing any, as the
                // two address sets overlap.
                const std::array<std::int64_t, 6> settings = ReadDegasser(bank);
                const double vacuum = FVacuum;
                bank.SetInput(VacuumAddress(bank), 0);
                FIsK2047 = k2047;
                WriteDegasser(bank, settings);
                FVacuum = vacuum;
                WriteStatus(bank, 0);
            }
        }
        if (written("CMD_Pump_Start") && bank.Get(QStringLiteral("CMD_Pump_Start")) == 1) {
            if (FState == spsStopped) {
                FState = spsHold;
            } else if (FState == spsHold) {
                FState = spsRun;
                FRunStartMs = FLastMs;
            }
            bank.Set(QStringLiteral("CMD_Pump_Start"), 0);
            bank.Set(QStringLiteral("Pump_State"), FState);
        }
        if (written("CMD_Pump_Stop") && bank.Get(QStringLiteral("CMD_Pump_Stop")) == 1) {
            FState = spsStopped;
            bank.Set(QStringLiteral("CMD_Pump_Stop"), 0);
            bank.Set(QStringLiteral("Pump_State"), FState);
        }
        if (written("CMD_Load_Default") && bank.Get(QStringLiteral("CMD_Load_Default")) == 1) {
            LoadDefaults(bank);
            WriteDegasser(bank, {DegasserDefaults[0], DegasserDefaults[1], DegasserDefaults[2],
                                 DegasserDefaults[3], DegasserDefaults[4], DegasserDefaults[5]});
            bank.Set(QStringLiteral("CMD_Load_Default"), 0);
        }
        if (written("CMD_Reset_Runtime") && bank.Get(QStringLiteral("CMD_Reset_Runtime")) == 1) {
            FRuntimeSeconds = 0;
            bank.Set(QStringLiteral("Pump_Runtime"), 0);
            bank.Set(QStringLiteral("CMD_Reset_Runtime"), 0);
        }
        if (written("CMD_Params_Save"))
            bank.Set(QStringLiteral("CMD_Params_Save"), 0);
    }

    void Advance(TRegisterBank& bank, qint64 nowMs) override
    {
        const double dt = std::max<double>(0.0, double(nowMs - FLastMs) / 1000.0);
        FLastMs = nowMs;

        TStep target;
        switch (FState) {
        case spsStopped:
            target.FlowUlMin = 0;
            target.Share = FShare;
            break;
        case spsHold:
            target = InitialConditions(bank);
            break;
        case spsRun:
            target = ProgramAt(bank, double(nowMs - FRunStartMs) / 60000.0);
            break;
        }

        // The flow ramps up and down within a few seconds; the mixing valves follow faster.
        FFlow = Approach(FFlow, target.FlowUlMin, dt, 1.5);
        if (FState == spsStopped && FFlow < 0.5)
            FFlow = 0;
        for (int i = 0; i < 4; ++i)
            FShare[i] = Approach(FShare[i], target.Share[i], dt, 0.5);

        // Back pressure of a typical analytical column: about 100 bar per ml/min of water, less for the
        // organic solvents, more for a water/organic mixture, scaled by the pressure compensation factor.
        const double total = std::max(1.0, FShare[0] + FShare[1] + FShare[2] + FShare[3]);
        const double a = (FShare[0] + FShare[3]) / total;
        const double organic = (FShare[1] + FShare[2]) / total;
        const double viscosity =
            a * 1.0 + (FShare[1] / total) * 0.6 + (FShare[2] / total) * 0.8 + 1.6 * a * organic;
        const double compensation =
            std::max(1.0, double(bank.Get(QStringLiteral("Pump_Pressure_Compensation")))) / 1000.0;
        const double pressureBar = FFlow / 1000.0 * 100.0 * viscosity * compensation;
        FPressure = Approach(FPressure, pressureBar, dt, 2.0);

        if (FState != spsStopped) {
            FRuntimeSeconds += dt;
            bank.Set(QStringLiteral("Pump_Runtime"),
                     std::min<std::int64_t>(65535, std::llround(FRuntimeSeconds)));
        }

        AdvanceVacuum(bank, dt);
        WriteStatus(bank, nowMs);
    }

private:
    const TModbus& ActiveMap(const TRegisterBank& bank) const { return FIsK2047 ? FMap2047 : bank.Map(); }

    std::uint16_t AddressOf(const TRegisterBank& bank, const char* field) const
    {
        return ActiveMap(bank).SelectField(QLatin1String(field))->FAddress;
    }

    std::uint16_t VacuumAddress(const TRegisterBank& bank) const { return AddressOf(bank, "Vacuum_Level"); }

    std::array<std::int64_t, 6> ReadDegasser(const TRegisterBank& bank) const
    {
        std::array<std::int64_t, 6> values{};
        for (int i = 0; i < 6; ++i)
            values[i] = bank.Holding(AddressOf(bank, DegasserFields[i]));
        return values;
    }

    void WriteDegasser(TRegisterBank& bank, const std::array<std::int64_t, 6>& values) const
    {
        for (int i = 0; i < 6; ++i)
            bank.SetHolding(AddressOf(bank, DegasserFields[i]), static_cast<std::uint16_t>(values[i]));
    }

    static void LoadDefaults(TRegisterBank& bank)
    {
        const std::pair<const char*, std::int64_t> defaults[] = {
            {"Pump_Min_Pressure", 0},
            {"Pump_Max_Pressure", 4000},
            {"Pump_Max_Pressure_Purge", 100},
            {"Pump_Unit", 0},
            {"Pump_Compressibility", 1000},
            {"Pump_Start_Ramp", 10},
            {"Pump_Stop_Ramp", 10},
            {"Pump_Head_Installed", 2},
            {"Pump_Head_Constant", 1000},
            {"Pump_Pressure_Compensation", 1000},
            {"Pump_Pressure_Zero", 1},
            {"Pump_MixCycle_Factor", 2100},
            {"Pump_Valve_A", 1000},
            {"Pump_Valve_B", 0},
            {"Pump_Valve_C", 0},
            {"Pump_Valve_D", 0},
            {"Pump_Flow", 1000},
        };
        for (const auto& [field, value] : defaults)
            bank.Set(QLatin1String(field), value);
    }

    static TStep ReadStep(const TRegisterBank& bank, int step)
    {
        const std::uint16_t first = StepAddress(step);
        TStep values;
        values.FlowUlMin = bank.Holding(first);
        const int shares = step == 0 ? 1 : 2;
        if (step > 0)
            values.Minutes = bank.Holding(first + 1) / 10.0;
        for (int i = 0; i < 4; ++i)
            values.Share[i] = bank.Holding(static_cast<std::uint16_t>(first + shares + i));
        return values;
    }

    static void WriteStep(TRegisterBank& bank, int step, const TStep& values)
    {
        const std::uint16_t first = StepAddress(step);
        bank.SetHolding(first, Clamp16(values.FlowUlMin));
        const int shares = step == 0 ? 1 : 2;
        if (step > 0)
            bank.SetHolding(first + 1, Clamp16(values.Minutes * 10.0));
        for (int i = 0; i < 4; ++i)
            bank.SetHolding(static_cast<std::uint16_t>(first + shares + i), Clamp16(values.Share[i]));
    }

    // Step 0 of the program, or the run parameters when the program has no flow.
    static TStep InitialConditions(const TRegisterBank& bank)
    {
        TStep initial = ReadStep(bank, 0);
        if (initial.FlowUlMin > 0)
            return initial;
        initial.FlowUlMin = double(bank.Get(QStringLiteral("Pump_Flow")));
        initial.Share = {double(bank.Get(QStringLiteral("Pump_Valve_A"))),
                         double(bank.Get(QStringLiteral("Pump_Valve_B"))),
                         double(bank.Get(QStringLiteral("Pump_Valve_C"))),
                         double(bank.Get(QStringLiteral("Pump_Valve_D")))};
        return initial;
    }

    // The program runs from step to step, linearly; it ends at the first step whose time does not lie
    // after the one before, and then holds the last step reached.
    static TStep ProgramAt(const TRegisterBank& bank, double minutes)
    {
        TStep previous = InitialConditions(bank);
        for (int step = 1; step < ProgramSteps; ++step) {
            const TStep next = ReadStep(bank, step);
            if (next.Minutes <= previous.Minutes)
                break;
            if (minutes < next.Minutes) {
                const double f = (minutes - previous.Minutes) / (next.Minutes - previous.Minutes);
                TStep between;
                between.Minutes = minutes;
                between.FlowUlMin = previous.FlowUlMin + f * (next.FlowUlMin - previous.FlowUlMin);
                for (int i = 0; i < 4; ++i)
                    between.Share[i] = previous.Share[i] + f * (next.Share[i] - previous.Share[i]);
                return between;
            }
            previous = next;
        }
        return previous;
    }

    // The degasser pumps down to its vacuum level; in hysteresis mode it then rests until the vacuum has
    // risen by the hysteresis. Disabled, the chamber slowly returns to the atmosphere.
    void AdvanceVacuum(TRegisterBank& bank, double dt)
    {
        const std::array<std::int64_t, 6> settings = ReadDegasser(bank);
        const bool enabled = settings[0] == 1;
        const bool hysteresisMode = settings[1] == 1;
        const double tau = settings[2] == 1 ? 8.0 : 15.0;
        const double level = double(settings[3]);
        const double hysteresis = std::max<double>(1.0, double(settings[5]));
        if (!enabled) {
            FVacuum = Approach(FVacuum, AtmosphereMbar, dt, 60.0);
            FDegasserPumping = true;
            return;
        }
        if (!hysteresisMode) {
            FVacuum = Approach(FVacuum, level, dt, tau);
            return;
        }
        if (FDegasserPumping) {
            FVacuum = Approach(FVacuum, level - 10.0, dt, tau);
            if (FVacuum <= level)
                FDegasserPumping = false;
        } else {
            FVacuum = std::min(AtmosphereMbar, FVacuum + 0.5 * dt);
            if (FVacuum >= level + hysteresis)
                FDegasserPumping = true;
        }
    }

    void WriteStatus(TRegisterBank& bank, qint64 nowMs)
    {
        bank.Set(QStringLiteral("Pump_State"), FState);
        bank.Set(QStringLiteral("Pump_Status_Flow"), Clamp16(FFlow));
        // A pump head's strokes show as a ripple of about half a percent.
        const double ripple =
            FFlow > 0 ? 1.0 + 0.005 * std::sin(double(nowMs) / 1000.0 * 2.0 * M_PI * 1.3) : 1.0;
        bank.Set(QStringLiteral("Pump_Status_Pressure"), Clamp16(FPressure * 10.0 * ripple));
        const char* const shares[] = {"Pump_Status_A", "Pump_Status_B", "Pump_Status_C", "Pump_Status_D"};
        for (int i = 0; i < 4; ++i)
            bank.Set(QLatin1String(shares[i]), Clamp16(FShare[i]));
        bank.SetInput(VacuumAddress(bank), Clamp16(FVacuum));
    }

    TMBK2047 FMap2047;
    bool FIsK2047 = false;
    TSimPumpState FState = spsStopped;
    qint64 FLastMs = 0;
    qint64 FRunStartMs = 0;
    double FFlow = 0;                // µl/min
    double FPressure = 0;            // bar
    std::array<double, 4> FShare{};  // tenths of a percent
    double FVacuum = AtmosphereMbar; // mbar
    bool FDegasserPumping = true;
    double FRuntimeSeconds = 0;
};

} // namespace

std::unique_ptr<TInstrumentModel> CreatePumpModel()
{
    return std::make_unique<TPumpModel>();
}
