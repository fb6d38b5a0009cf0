// The autosampler controller (K 7290 with the big syringe drive, K 7260 with the small one): seven motors
// that take time to move at their configured speeds, homing, the two valves with their cycle counters,
// wash, injection and service-position runs that keep the motors busy, sample cooling that approaches its
// set point, the settings with the factory defaults of the service documents, error codes that
// "Clear All Errors" clears, ten stored analysis programs and sample sequences that run through a vial
// range on a fast clock.
#include "sim/InstrumentModel.h"

#include "util/Units.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <deque>
#include <optional>

namespace {

// Axis codes, as the commands and the motor-state word use them.
enum TSimAxis : int
{
    // Axis codes are also the index into FMotors, MotorNames, LimitFields and SensorBits, and the
    // bit of each motor in u16_Status_Motor, so the Y motor is bit 0.
    saY = 0,
    saNA = 1,
    saNI = 2,
    saX = 3,
    saVI = 4,
    saS = 5,
    saVS = 6,
    // Sizes every per-axis array. Commands that carry an axis code of 7 or more are ignored.
    SimAxisCount = 7
};

// The register names of each motor's settings, by axis code.
const char* const MotorNames[SimAxisCount] = {
    "Y", "AirNeedle", "InjectionNeedle", "X", "InjectionValve", "Syringe", "SyringeValve"};
// The register holding each motor's upper limit, as WithinLimit checks it. Both valves have
// nullptr here, so any target passes for them.
const char* const LimitFields[SimAxisCount] = {"u16_MaxMotor_Y",
                                               "u32_MaxMotor_AirNeedle",
                                               "u32_MaxMotor_InjectionNeedle",
                                               "u16_MaxMotor_X",
                                               nullptr,
                                               "u32_MaxMotor_Syringe",
                                               nullptr};
// The sensor-word bit of each motor's home switch.
const int SensorBits[SimAxisCount] = {3, 10, 11, 0, 1, 5, 6};
// Set in u16_Status_LS while a started run step is flagged VialSensor.
constexpr int VialSensorBit = 12;

// The temperature the rack starts at and drifts back to while cooling is off.
constexpr double AmbientTenths = 225.0;    // 22.5 °C
// The gap to the target shrinks by exp(-dt/40) each Advance. For example, cooling from 225 toward
// a set point of 40 leaves 185 × 0.37 ≈ 68 of the gap after 40 s, so the rack reads about 108.
constexpr double CoolingTauSeconds = 40.0; // the rack cools or warms with this time constant
// How long a valve motor stays busy after a switch. Run steps and Idle wait this long before a
// valve reads idle.
constexpr int ValveSwitchMs = 400;
// Speed multiplies the speed register by this to get steps per second. LoadFactorySettings divides
// by it, so the factory registers give back about the listed step rates.
constexpr double SpeedPerRegister = 0.179;

// Error codes the controller reports.
constexpr int ErrorMoveLimit = 0x0010;
// Reported for an injection or sequence vial that has no position. The error's Sub holds the vial
// number.
constexpr int ErrorVial = 0x0020;

// A sequence runs on a fast clock, so that a demonstration of a few vials ends within a minute: one
// minute of analysis time passes in one second.
constexpr int MsPerTenthMinute = 100;
// The fixed part of the injection phase. The program's wait time is added to it, so a wait of 5
// gives 1500 + 500 = 2000 ms.
constexpr int InjectionMs = 1500; // taking the sample and injecting it
// The length of one wash cycle in a sequence. A wash word of 0x1001 means two cycles, which take
// 1000 ms.
constexpr int WashCycleMs = 500;
// Program numbers run from 1 to 10, and program N is kept in FPrograms at index N - 1.
constexpr int StoredPrograms = 10;

// The working set of an analysis program, in the order a stored program keeps it.
const char* const ProgramFields[] = {
    "u32_Depth_NI",          "u32_Depth_NA",        "u16_WaitTime",    "u16_InjectionVolume",
    "u16_AnalysisTime",      "u16_RackTemperature", "u16_WashProgram", "u16_Syringe_Speed_Sample",
    "u16_Syringe_Speed_Wash"};
// Nine fields. StartSequence and AdvanceSequence read them by position: 2 is the wait time, 4 the
// analysis time and 6 the wash word.
constexpr int ProgramFieldCount = int(std::size(ProgramFields));
using TStoredProgram = std::array<qint64, ProgramFieldCount>;

// The values written to u16_ProgramState.
enum TProgramState : int
{
    psIdle = 0,
    psBusy = 1,
    psError = 3
};

// Each injection passes through these phases in this order, driven by AdvanceSequence.
enum class TSeqPhase : std::uint8_t
{
    Injection,
    Wash,
    Analysis
};

// The state of the running sequence. WriteStatus publishes Vial, Injection, WashCycle and
// AnalysisTime in the u16_Current* registers.
struct TSequence
{
    int State = psIdle;
    TSeqPhase Phase = TSeqPhase::Injection;
    // Model-clock time at which the current phase began. After the first phase it is set to the
    // computed end of the previous phase, not to the clock, so time left over from a long Advance
    // carries into the next phase.
    qint64 PhaseStartMs = 0;
    int Vial = 0;
    int EndVial = 0;
    // Injection counts from 1 within the current vial. Injections is how many injections each vial
    // gets.
    int Injection = 0;
    int Injections = 0;
    int WashCycle = 0;
    int AnalysisTime = 0; // tenths of a minute
    // A copy of the stored program taken when the sequence starts, so a later SaveProgram does not
    // change a running sequence.
    TStoredProgram Program{};
};

// Converts millimetres to register steps for the X and Y axes. Needle does the same for the
// needles and the syringe.
qint64 XY(double mm)
{
    return Units::ToRegister(mm, Units::StepsPerMmXY);
}

qint64 Needle(double mm)
{
    return Units::ToRegister(mm, Units::StepsPerMmNeedle);
}

// Builds per-axis register names; for example, Name("u16_Speed_Motor_", saX) gives
// "u16_Speed_Motor_X".
QString Name(const char* prefix, int axis)
{
    return QLatin1String(prefix) + QLatin1String(MotorNames[axis]);
}

// Positions are in steps. The two valves use only 0 and 1.
struct TMotor
{
    // Kept as a double so that fractional steps add up across Advance calls. It is rounded only
    // when written to the registers.
    double Position = 0; // steps
    double Target = 0;
    bool Moving = false;
    // Idle also requires the clock to have passed this time.
    qint64 BusyUntil = 0; // ms: kept running by a valve switch or a syringe stroke
};

// One step of a run (wash, injection, service position): axes to move, then a time the named motors stay
// busy; the step ends when every motor it moved has arrived and the busy time is over.
struct TRunStep
{
    // An empty entry leaves that axis where it is.
    std::array<std::optional<double>, SimAxisCount> Targets{};
    int SyringeValve = -1; // switched at the start of the step, -1: left alone
    int InjectionValve = -1;
    // Sets the vial-sensor bit of u16_Status_LS once the step has started.
    bool VialSensor = false; // the needle is in a vial during this step
};

// One entry of the error list. Base and Sub go to the numbered error registers, and the newest
// entry's Text goes to the error string.
struct TSimError
{
    int Base = 0;
    int Sub = 0;
    QString Text;
};

// Register writes arrive through HoldingWritten and time passes through Advance. Both end by
// rewriting the status registers, so a read always sees the latest motor, run and sequence state.
class TAutosamplerModel : public TInstrumentModel
{
public:
    // smallDrive selects the factory Y limit, the syringe steps and volume, the syringe type and
    // the number of racks.
    explicit TAutosamplerModel(bool smallDrive) : FSmallDrive(smallDrive) {}

    void Initialise(TRegisterBank& bank) override
    {
        // Read before LoadFactorySettings, which uses it to choose u16_SampleLoop (100 rather than
        // 20).
        FVariableVolume = (bank.Get(QStringLiteral("Options")) & 0x0004) != 0;
        LoadFactorySettings(bank);
        bank.Set(QStringLiteral("DeviceActiveInterface"), 3); // "Serial"
        FTemperature = AmbientTenths;
        // Every stored program starts as the same short method: 41.0 mm and 20.0 mm deep, 0.5 min wait,
        // 10.0 µl, 3.0 min analysis, 4.0 °C, one wash before injection at the injection port and one after
        // it at the wash port, syringe speeds 50 %.
        const TStoredProgram method{Needle(41.0), Needle(20.0), 5, 100, 30, 40, 0x1001, 8380, 8380};
        // All ten slots get the same method. LoadProgram(bank, 1) then copies slot 1 into the
        // working registers and sets u32_ProgNumber to 1.
        FPrograms.fill(method);
        LoadProgram(bank, 1);
        // The instrument comes with one error left from its last run. The controller's texts have no blanks.
        FErrors = {{0x0003, 0x0011, QStringLiteral("VIAL_SENSOR:NO_VIAL_AT_17")}};
        // Puts the initial error in slot 1, its text in the error string and a count of 1.
        WriteErrors(bank);
        WriteStatus(bank);
    }

    void HoldingWritten(TRegisterBank& bank, std::uint16_t address, int count) override
    {
        // The handler runs only when the written range [address, address + count) covers the
        // field's register, and fields missing from the map are skipped. The value is read and the
        // register set to 0 before handling, so the command reads 0 afterwards. Handlers run in
        // the order listed below, so in one block write a StopAxis is handled after a MoveAxis.
        auto command = [&](const char* field, auto&& handle) {
            const TModBusRegister* row = bank.Map().SelectField(QLatin1String(field));
            if (!row || row->FAddress < address || row->FAddress >= address + count)
                return;
            const auto value = static_cast<int>(bank.Get(QLatin1String(field)));
            bank.Set(QLatin1String(field), 0);
            handle(value);
        };
        // Homing moves the axis to 0. For a valve code, MoveTo switches that valve to 0.
        command("K7180CmdsOwner_InitAxis", [&](int axis) {
            if (axis >= 0 && axis < SimAxisCount)
                MoveTo(axis, 0);
        });
        command("K7180CmdsOwner_InitXYAxis", [&](int) {
            MoveTo(saX, 0);
            MoveTo(saY, 0);
        });
        // The run is cleared first so AdvanceRun does not retarget the motors. FJob drops to 0 at
        // the next Advance.
        command("K7180CmdsOwner_InitAllAxis", [&](int) {
            FRun.clear();
            for (int axis = 0; axis < SimAxisCount; ++axis)
                MoveTo(axis, 0);
        });
        command("K7180CmdsOwner_MoveAxis", [&](int axis) {
            if (axis < 0 || axis >= SimAxisCount)
                return;
            const qint64 low = bank.Get(QStringLiteral("u16_MovePos2"));
            const qint64 high = bank.Get(QStringLiteral("u16_MovePos1"));
            const bool wide = axis == saS || axis == saNA || axis == saNI;
            // For the syringe and both needles the target is 32 bits with u16_MovePos1 as the high
            // word: high 1 and low 0x86A0 give 100000. X, Y and the valves use only u16_MovePos2.
            const double target = double(wide ? (high << 16) | low : low);
            // A target above the limit is refused and logged as an error, and the motor stays put.
            // For a valve, any non-zero target switches it to 1.
            if (WithinLimit(bank, axis, target))
                MoveTo(axis, axis == saVI || axis == saVS ? (target != 0 ? 1 : 0) : target);
        });
        // Here u16_MovePos1 is X and u16_MovePos2 is Y. Both are checked before either moves, so
        // an out-of-limit Y also keeps X in place.
        command("K7180CmdsOwner_MoveXYAxis", [&](int) {
            const double x = double(bank.Get(QStringLiteral("u16_MovePos1")));
            const double y = double(bank.Get(QStringLiteral("u16_MovePos2")));
            if (WithinLimit(bank, saX, x) && WithinLimit(bank, saY, y)) {
                MoveTo(saX, x);
                MoveTo(saY, y);
            }
        });
        // Only the named motor stops where it is. The other motors keep going to their targets.
        command("K7180CmdsUser_StopAxis", [&](int axis) {
            if (axis < 0 || axis >= SimAxisCount)
                return;
            FRun.clear(); // a stopped motor ends any run
            FMotors[axis].Target = FMotors[axis].Position;
            FMotors[axis].Moving = false;
        });
        command("K7180CmdsOwner_InjectionValve", [&](int position) { SwitchValve(saVI, position); });
        command("K7180CmdsOwner_SyringeValve", [&](int position) { SwitchValve(saVS, position); });
        // Only the value 1 resets the counter. Any other value is consumed (zeroed) with no
        // effect.
        command("K7180CmdsOwner_ResetIValve", [&](int value) {
            if (value == 1)
                FCyclesI = 0;
        });
        command("K7180CmdsOwner_ResetSValve", [&](int value) {
            if (value == 1)
                FCyclesS = 0;
        });
        // Rewrites the factory settings only. Stored programs, errors and the cycle and runtime
        // counters are left as they are.
        command("K7180CmdsOwner_ResetAll", [&](int value) {
            if (value == 1)
                LoadFactorySettings(bank);
        });
        // Any value, including 0, turns cooling on with that set point in tenths of a degree; for
        // example, 40 means 4.0 °C.
        command("K7180CmdsOwner_StartCooling", [&](int tenths) {
            FCooling = true;
            FSetTemp = tenths;
        });
        command("K7180CmdsOwner_StopCooling", [&](int value) {
            if (value == 1)
                FCooling = false;
        });
        // Only the two lowest bits are kept.
        command("K7180CmdsOwner_SetOutputs", [&](int outputs) { FOutputs = outputs & 0x0003; });
        // An unknown vial does nothing here, whereas InjectVial records a vial error.
        command("K7180CmdsOwner_MoveToVial", [&](int vial) {
            if (const auto position = VialPosition(bank, vial))
                StartRun(1, {NeedlesUp(), MoveXY(position->first, position->second)});
        });
        // Runs wash job 2 at the injection port. DoWash and DoWash_WP below both wash at the wash
        // port.
        command("K7180CmdsUser_DoWash_IP", [&](int cycles) { StartWash(bank, "IPort", cycles); });
        command("K7180CmdsUser_DoWash_WP", [&](int cycles) { StartWash(bank, "WPort", cycles); });
        command("K7180CmdsUser_DoWash", [&](int cycles) { StartWash(bank, "WPort", cycles); });
        command("K7180CmdsUser_InjectVial", [&](int vial) { StartInjection(bank, vial); });
        command("K7180CmdsUser_GotoServicePos", [&](int value) {
            if (value != 1)
                return;
            // Job 4 raises the needles, moves to the service X/Y and lowers the needles to the
            // service depths. The needles stay down when the run ends.
            StartRun(4, {NeedlesUp(),
                         MoveXY(double(bank.Get(QStringLiteral("u16_VPos_PosX"))),
                                double(bank.Get(QStringLiteral("u16_VPos_PosY")))),
                         Needles(double(bank.Get(QStringLiteral("u32_VPos_Depth_NI"))),
                                 double(bank.Get(QStringLiteral("u32_VPos_Depth_NA"))))});
        });
        command("K7180CmdsUser_ClearVialError", [&](int) { bank.Set(QStringLiteral("u16_VialError"), 0); });
        command("K7180CmdsUser_LoadProgram", [&](int number) { LoadProgram(bank, number); });
        command("K7180CmdsUser_SaveProgram", [&](int) { SaveProgram(bank); });
        command("K7180CmdsUser_StartProgram", [&](int) { StartSequence(bank); });
        // Only the state changes. The current vial and injection values stay in their registers,
        // and moving motors keep going.
        command("K7180CmdsUser_StopProgram", [&](int) { FSeq.State = psIdle; });
        command("CommonCmdsOwner_ErrorCodeSW_ClearAll", [&](int value) {
            if (value == 1)
                FErrors.clear();
        });
        // Removes the newest entry, which is the one whose text is shown.
        command("CommonCmdsOwner_ErrorCodeSW_ClearCurr", [&](int value) {
            if (value == 1 && !FErrors.empty())
                FErrors.pop_back();
        });
        // The runtime counter restarts from the current model clock.
        command("CommonCmdsOwner_DeviceRunTimeCounterReset", [&](int value) {
            if (value == 1)
                FRuntimeStartMs = FNowMs;
        });
        // The error and status registers are rewritten after every write, even when no command
        // field was in range.
        WriteErrors(bank);
        WriteStatus(bank);
    }

    void Advance(TRegisterBank& bank, qint64 nowMs) override
    {
        // If the clock goes backwards, dt is 0 and the model keeps the later time, so its clock
        // never decreases.
        const double dt = std::max<double>(0.0, double(nowMs - FNowMs) / 1000.0);
        FNowMs = std::max(FNowMs, nowMs);
        for (int axis = 0; axis < SimAxisCount; ++axis) {
            TMotor& motor = FMotors[axis];
            if (!motor.Moving)
                continue;
            // When the motor is within one tick's travel, it snaps to the target, so it never
            // overshoots. For example, at 2200 steps/s with dt 0.1 s a motor can move 220 steps,
            // so one that is 150 steps short arrives this tick.
            const double step = Speed(bank, axis) * dt;
            const double left = motor.Target - motor.Position;
            if (std::fabs(left) <= step) {
                motor.Position = motor.Target;
                motor.Moving = false;
            } else {
                motor.Position += left > 0 ? step : -step;
            }
        }
        // Motors move before the run is checked, so a run step whose motors arrived this tick
        // finishes in the same Advance.
        AdvanceRun();
        AdvanceSequence(bank);
        const double target = FCooling ? double(FSetTemp) : AmbientTenths;
        // An exponential approach to the set point, or to ambient when cooling is off. It depends
        // only on dt, so uneven tick sizes give the same curve.
        FTemperature = target + (FTemperature - target) * std::exp(-dt / CoolingTauSeconds);
        WriteStatus(bank);
    }

private:
    // Steps per second of a motor: its speed register times 0.179.
    static double Speed(const TRegisterBank& bank, int axis)
    {
        // A floor of 50 steps/s keeps a zero or small speed register from stalling the motor.
        return std::max(50.0, double(bank.Get(Name("u16_Speed_Motor_", axis))) * SpeedPerRegister);
    }

    // A motor is idle only when it has arrived and any valve busy time has passed. A valve
    // switched 400 ms ago or less is not idle.
    bool Idle(int axis) const { return !FMotors[axis].Moving && FNowMs >= FMotors[axis].BusyUntil; }

    // Only the upper limit is checked, and a target equal to the limit passes. A refused target is
    // logged with the axis code as the Sub.
    bool WithinLimit(TRegisterBank& bank, int axis, double target)
    {
        const char* limit = LimitFields[axis];
        if (!limit || target <= double(bank.Get(QLatin1String(limit))))
            return true;
        AddError(bank, {ErrorMoveLimit, axis, QStringLiteral("MOVE_BEYOND_LIMIT:AXIS_%1").arg(axis)});
        return false;
    }

    void MoveTo(int axis, double target)
    {
        // Valves switch at once instead of moving.
        if (axis == saVI || axis == saVS) {
            SwitchValve(axis, int(target));
            return;
        }
        FMotors[axis].Target = target;
        // Moving stays false when the motor is already at the target, so it reads idle at once.
        FMotors[axis].Moving = FMotors[axis].Position != target;
    }

    // The valve position changes at once; its motor stays busy for a moment. Every change is a cycle.
    void SwitchValve(int axis, int position)
    {
        // Any non-zero position means position 1.
        const int to = position != 0 ? 1 : 0;
        TMotor& valve = FMotors[axis];
        // A cycle is counted only when the position changes. Switching to the same position still
        // makes the valve busy.
        if (int(valve.Position) != to)
            ++(axis == saVI ? FCyclesI : FCyclesS);
        valve.Position = valve.Target = to;
        valve.BusyUntil = FNowMs + ValveSwitchMs;
    }

    // Both needles go to 0, their home, where WriteStatus reports their home switches as set.
    static TRunStep NeedlesUp() { return Needles(0, 0); }

    static TRunStep Needles(double injection, double air)
    {
        TRunStep step;
        step.Targets[saNI] = injection;
        step.Targets[saNA] = air;
        return step;
    }

    static TRunStep MoveXY(double x, double y)
    {
        TRunStep step;
        step.Targets[saX] = x;
        step.Targets[saY] = y;
        return step;
    }

    // Moves the syringe to `steps`, with optional valve switches at the start of the step; -1
    // leaves a valve alone.
    static TRunStep Syringe(double steps, int syringeValve = -1, int injectionValve = -1)
    {
        TRunStep step;
        step.Targets[saS] = steps;
        step.SyringeValve = syringeValve;
        step.InjectionValve = injectionValve;
        return step;
    }

    // Replaces any run in progress. AdvanceRun is called at once so the first step's targets are
    // set, and steps whose motors are already in place can finish here.
    void StartRun(int job, std::deque<TRunStep> steps)
    {
        FRun = std::move(steps);
        FRunStepStarted = false;
        FJob = job;
        AdvanceRun();
    }

    void StartWash(TRegisterBank& bank, const char* port, int cycles)
    {
        const auto get = [&](const char* field) { return double(bank.Get(QLatin1String(field))); };
        const bool injectionPort = QLatin1String(port) == QLatin1String("IPort");
        // Job 2: needles up, move over the chosen port and lower both needles to that port's
        // depths.
        std::deque<TRunStep> steps = {
            NeedlesUp(),
            MoveXY(injectionPort ? get("u16_IPort_PosX") : get("u16_WPort_PosX"),
                   injectionPort ? get("u16_IPort_PosY") : get("u16_WPort_PosY")),
            Needles(injectionPort ? get("u32_IPort_Depth_NI") : get("u32_WPort_Depth_NI"),
                    injectionPort ? get("u32_IPort_Depth_NA") : get("u32_WPort_Depth_NA")),
        };
        // Each cycle draws wash liquid through the valve and pushes it out through the needle.
        const double stroke = double(Needle(2.0));
        // Cycles are clamped to 0..99, so 0 still lowers and raises the needles. Each cycle is two
        // steps: a draw with the syringe valve at 0, then a push to 0 with the valve at 1.
        for (int cycle = 0; cycle < std::clamp(cycles, 0, 99); ++cycle) {
            steps.push_back(Syringe(stroke, 0));
            steps.push_back(Syringe(0, 1));
        }
        steps.push_back(NeedlesUp());
        StartRun(2, std::move(steps));
    }

    void StartInjection(TRegisterBank& bank, int vial)
    {
        const auto position = VialPosition(bank, vial);
        // An unknown vial gets the vial-error register, an error entry and no run.
        if (!position) {
            bank.Set(QStringLiteral("u16_VialError"), vial);
            AddError(bank, {ErrorVial, vial, QStringLiteral("NO_SUCH_VIAL:%1").arg(vial)});
            return;
        }
        const auto get = [&](const char* field) { return double(bank.Get(QLatin1String(field))); };
        // Vials up to rack 1's size use rack 1's depths. With the factory 12 × 5 rack, vial 61
        // uses rack 2's.
        const bool rack1 = vial <= RackSize(bank, 1);
        const double depthNI = rack1 ? get("u32_Rack1_Depth_NI") : get("u32_Rack2_Depth_NI");
        const double depthNA = rack1 ? get("u32_Rack1_Depth_NA") : get("u32_Rack2_Depth_NA");
        // Air segment, sample and transfer segment: a short stroke of the syringe.
        const double sample = double(Needle(1.0));
        TRunStep down = Needles(depthNI, depthNA);
        down.VialSensor = true;
        // Both valves switch to 1 as the draw starts. The later Syringe(0, -1, 0) step pushes the
        // sample out at the injection port with the injection valve back at 0.
        TRunStep draw = Syringe(sample, 1, 1);
        draw.VialSensor = true;
        StartRun(3, {NeedlesUp(), MoveXY(position->first, position->second), down, draw, NeedlesUp(),
                     MoveXY(get("u16_IPort_PosX"), get("u16_IPort_PosY")),
                     Needles(get("u32_IPort_Depth_NI"), 0), Syringe(0, -1, 0), NeedlesUp()});
    }

    // Each step's targets are applied once, and the step finishes when all seven motors are idle,
    // including motors the step did not move. The loop lets several steps that need no movement
    // finish in one call. An empty run sets FJob to 0.
    void AdvanceRun()
    {
        while (!FRun.empty()) {
            const TRunStep& step = FRun.front();
            // The started flag keeps the step's targets and valve switches from being applied
            // again on every Advance.
            if (!FRunStepStarted) {
                FRunStepStarted = true;
                for (int axis = 0; axis < SimAxisCount; ++axis) {
                    if (step.Targets[axis]) {
                        FMotors[axis].Target = *step.Targets[axis];
                        FMotors[axis].Moving = FMotors[axis].Position != FMotors[axis].Target;
                    }
                }
                if (step.SyringeValve >= 0)
                    SwitchValve(saVS, step.SyringeValve);
                if (step.InjectionValve >= 0)
                    SwitchValve(saVI, step.InjectionValve);
            }
            bool done = true;
            for (int axis = 0; axis < SimAxisCount; ++axis)
                done = done && Idle(axis);
            if (!done)
                return;
            FRun.pop_front();
            FRunStepStarted = false;
        }
        FJob = 0;
    }

    // Vials in a rack: NumX × NumY, which is 60 for the factory 12 × 5.
    static int RackSize(const TRegisterBank& bank, int rack)
    {
        const QString prefix = QStringLiteral("u16_Rack%1_").arg(rack);
        return int(bank.Get(prefix + QStringLiteral("NumX")) * bank.Get(prefix + QStringLiteral("NumY")));
    }

    // Vials are numbered through rack 1 and on through rack 2, one X position after the other and along
    // the Y positions within one.
    static std::optional<std::pair<double, double>> VialPosition(const TRegisterBank& bank, int vial)
    {
        // The available rack count is clamped to 1..2, so a count of 0 still allows rack 1.
        const int racks = std::clamp(int(bank.Get(QStringLiteral("u16_AvailRackNum"))), 1, 2);
        int index = vial - 1;
        int rack = 1;
        // Numbers beyond rack 1 continue into rack 2; with factory racks, vial 61 is rack 2's
        // first vial.
        if (index >= RackSize(bank, 1)) {
            index -= RackSize(bank, 1);
            rack = 2;
        }
        // Vial 0 and below, rack 2 when only one rack is available, and numbers past the last rack
        // all give no position.
        if (vial < 1 || rack > racks || index >= RackSize(bank, rack))
            return std::nullopt;
        const QString prefix = QStringLiteral("u16_Rack%1_").arg(rack);
        const auto get = [&](const char* field) { return double(bank.Get(prefix + QLatin1String(field))); };
        // The minimum of 1 keeps the divisions below from dividing by zero.
        const int numX = std::max(1, int(get("NumX")));
        const int numY = std::max(1, int(get("NumY")));
        const int ix = index / numY;
        const int iy = index % numY;
        // A linear spread from Start to End. For example, factory vial 7 has index 6, so ix = 1
        // and iy = 1: one eleventh of the way from Start_X to End_X and a quarter of the way from
        // Start_Y to End_Y. Both coordinates are rounded to whole steps.
        const double x =
            get("Start_X") + (numX > 1 ? (get("End_X") - get("Start_X")) * ix / (numX - 1) : 0.0);
        const double y =
            get("Start_Y") + (numY > 1 ? (get("End_Y") - get("Start_Y")) * iy / (numY - 1) : 0.0);
        return std::pair{std::round(x), std::round(y)};
    }

    // Program numbers 1 to 10; any other number changes nothing.
    void LoadProgram(TRegisterBank& bank, int number)
    {
        // Copies the slot into the working registers and sets u32_ProgNumber, so that SaveProgram
        // writes back into the same slot.
        if (number < 1 || number > StoredPrograms)
            return;
        for (int i = 0; i < ProgramFieldCount; ++i)
            bank.Set(QLatin1String(ProgramFields[i]), FPrograms[std::size_t(number - 1)][std::size_t(i)]);
        bank.Set(QStringLiteral("u32_ProgNumber"), number);
    }

    void SaveProgram(TRegisterBank& bank)
    {
        const qint64 number = bank.Get(QStringLiteral("u32_ProgNumber"));
        // The slot comes from u32_ProgNumber, and a number outside 1..10 saves nothing.
        if (number < 1 || number > StoredPrograms)
            return;
        for (int i = 0; i < ProgramFieldCount; ++i)
            FPrograms[std::size_t(number - 1)][std::size_t(i)] = bank.Get(QLatin1String(ProgramFields[i]));
    }

    // Runs the stored program named by u32_ProgNumber over the vial range. A program number outside the
    // ten or an empty range is an error state rather than a sequence.
    void StartSequence(TRegisterBank& bank)
    {
        // A start while a sequence is busy is ignored. A sequence in the error state can be
        // started again.
        if (FSeq.State == psBusy)
            return;
        const qint64 number = bank.Get(QStringLiteral("u32_ProgNumber"));
        TSequence seq;
        seq.Vial = int(bank.Get(QStringLiteral("u16_Vial_Start")));
        seq.EndVial = int(bank.Get(QStringLiteral("u16_Vial_End")));
        seq.Injections = int(bank.Get(QStringLiteral("u16_Injections")));
        // Invalid input resets FSeq, so the current vial, injection, wash and analysis registers
        // read 0 beside the error state.
        if (number < 1 || number > StoredPrograms || seq.Vial < 1 || seq.EndVial < seq.Vial ||
            seq.Injections < 1) {
            FSeq = TSequence{};
            FSeq.State = psError;
            return;
        }
        seq.State = psBusy;
        seq.Program = FPrograms[std::size_t(number - 1)];
        // The u32_AP_/u16_AP_ registers show the running program's values, in ProgramFields order.
        const std::pair<const char*, qint64> shown[] = {
            {"u32_AP_ProgNumber", number},
            {"u32_AP_Depth_NI", seq.Program[0]},
            {"u32_AP_Depth_NA", seq.Program[1]},
            {"u16_AP_WaitTime", seq.Program[2]},
            {"u16_AP_InjectionVolume", seq.Program[3]},
            {"u16_AP_AnalysisTime", seq.Program[4]},
            {"u16_AP_RackTemperature", seq.Program[5]},
            {"u16_AP_WashProgram", seq.Program[6]},
            {"u16_AP_Syringe_Speed_Sample", seq.Program[7]},
            {"u16_AP_Syringe_Speed_Wash", seq.Program[8]},
        };
        for (const auto& [field, value] : shown)
            bank.Set(QLatin1String(field), value);
        FSeq = seq;
        // The first injection starts at the current clock.
        BeginInjection(bank, FSeq.Vial, 1, FNowMs);
    }

    // The injection `injection` from `vial`, or, for a vial the tray does not have, a vial error and on
    // to the next vial; past the end vial the sequence is over.
    void BeginInjection(TRegisterBank& bank, int vial, int injection, qint64 atMs)
    {
        while (vial <= FSeq.EndVial) {
            if (const auto position = VialPosition(bank, vial)) {
                FSeq.Vial = vial;
                FSeq.Injection = injection;
                FSeq.WashCycle = 0;
                FSeq.AnalysisTime = 0;
                FSeq.Phase = TSeqPhase::Injection;
                FSeq.PhaseStartMs = atMs;
                MoveTo(saX, position->first);
                MoveTo(saY, position->second);
                SwitchValve(saVI, 1);
                return;
            }
            bank.Set(QStringLiteral("u16_VialError"), vial);
            AddError(bank, {ErrorVial, vial, QStringLiteral("NO_SUCH_VIAL:%1").arg(vial)});
            ++vial;
            injection = 1;
        }
        FSeq.State = psIdle;
    }

    // The number of wash cycles is the sum of the wash word's four nibbles: 0x1001 gives 1 + 0 + 0
    // + 1 = 2, and 0x0203 gives 5.
    int WashCycles() const
    {
        const auto word = static_cast<std::uint16_t>(FSeq.Program[6]);
        return int((word >> 12) & 0xF) + int((word >> 8) & 0xF) + int((word >> 4) & 0xF) + int(word & 0xF);
    }

    // Moves the running sequence on to the clock, phase by phase, however far the clock jumped.
    void AdvanceSequence(TRegisterBank& bank)
    {
        // A large clock jump can finish several phases, or several vials, in one call, each phase
        // starting at the previous phase's computed end.
        while (FSeq.State == psBusy) {
            const qint64 elapsed = FNowMs - FSeq.PhaseStartMs;
            qint64 length = 0;
            switch (FSeq.Phase) {
            case TSeqPhase::Injection:
                // Stored program 1 as set at start-up gives 1500 + 5 × 100 = 2000 ms.
                length = InjectionMs + FSeq.Program[2] * MsPerTenthMinute;
                break;
            case TSeqPhase::Wash:
                length = qint64(WashCycles()) * WashCycleMs;
                // The running cycle number counts from 1: at 700 ms it is 700 / 500 + 1 = 2,
                // capped at the total. With no wash cycles the length is 0 and the phase ends at
                // once.
                FSeq.WashCycle = int(std::min<qint64>(WashCycles(), elapsed / WashCycleMs + 1));
                break;
            case TSeqPhase::Analysis:
                length = FSeq.Program[4] * MsPerTenthMinute;
                // Tenths of a minute elapsed: 1234 ms gives 12, which means 1.2 min.
                FSeq.AnalysisTime = int(std::min<qint64>(FSeq.Program[4], elapsed / MsPerTenthMinute));
                break;
            }
            // An unfinished phase has only its progress fields updated here.
            if (elapsed < length)
                return;
            const qint64 end = FSeq.PhaseStartMs + length;
            switch (FSeq.Phase) {
            case TSeqPhase::Injection:
                // The injection valve returns to 0 when the injection phase ends.
                SwitchValve(saVI, 0);
                FSeq.Phase = TSeqPhase::Wash;
                FSeq.PhaseStartMs = end;
                break;
            case TSeqPhase::Wash:
                FSeq.WashCycle = WashCycles();
                FSeq.Phase = TSeqPhase::Analysis;
                FSeq.PhaseStartMs = end;
                break;
            case TSeqPhase::Analysis:
                FSeq.AnalysisTime = int(FSeq.Program[4]);
                // The next injection comes from the same vial until Injections is reached; then
                // the sequence moves to the next vial, starting at injection 1.
                if (FSeq.Injection < FSeq.Injections)
                    BeginInjection(bank, FSeq.Vial, FSeq.Injection + 1, end);
                else
                    BeginInjection(bank, FSeq.Vial + 1, 1, end);
                break;
            }
        }
    }

    void AddError(TRegisterBank& bank, const TSimError& error)
    {
        // The list holds at most eight entries; the oldest is dropped to make room.
        if (FErrors.size() == 8)
            FErrors.erase(FErrors.begin());
        FErrors.push_back(error);
        WriteErrors(bank);
    }

    void WriteErrors(TRegisterBank& bank) const
    {
        // Slot 1 holds the oldest entry, and unused slots are set to 0. The string shows the
        // newest entry's text, or an empty text when the list is empty.
        for (int i = 0; i < 8; ++i) {
            const bool set = i < int(FErrors.size());
            bank.Set(QStringLiteral("DeviceErrorCodeSW_Base%1").arg(i + 1),
                     set ? FErrors[std::size_t(i)].Base : 0);
            bank.Set(QStringLiteral("DeviceErrorCodeSW_Sub%1").arg(i + 1),
                     set ? FErrors[std::size_t(i)].Sub : 0);
        }
        bank.SetString(QStringLiteral("DeviceErrorStringSW"),
                       FErrors.empty() ? QString() : FErrors.back().Text);
        bank.Set(QStringLiteral("DeviceErrorCntSW"), qint64(FErrors.size()));
    }

    void LoadFactorySettings(TRegisterBank& bank) const
    {
        const int accelerations[SimAxisCount] = {3, 8, 8, 3, 4, 8, 2};
        const int speeds[SimAxisCount] = {2200, 6000, 6000, 2200, 700, 3000, 500};
        const int stepModes[SimAxisCount] = {2, 1, 1, 2, 3, 3, 3};
        for (int axis = 0; axis < SimAxisCount; ++axis) {
            bank.Set(Name("u16_Acc_Motor_", axis), accelerations[axis]);
            // The factory step rates are divided by SpeedPerRegister, so Speed reads them back as
            // about 2200 steps/s for X and 500 steps/s for the syringe valve.
            bank.Set(Name("u16_Speed_Motor_", axis), RoundHalfEven(speeds[axis] / SpeedPerRegister));
            bank.Set(Name("u16_StepMode_Motor_", axis), stepModes[axis]);
        }
        const std::pair<const char*, qint64> settings[] = {
            {"u16_MaxMotor_X", XY(255.0)},
            {"u16_MaxMotor_Y", XY(FSmallDrive ? 110.0 : 200.0)},
            {"u32_MaxMotor_Syringe", Needle(90.0)},
            {"u32_MaxMotor_AirNeedle", Needle(33.0)},
            {"u32_MaxMotor_InjectionNeedle", Needle(50.0)},
            {"u32_IPort_Depth_NI", Needle(30.0)},
            {"u32_IPort_Depth_NA", Needle(10.0)},
            {"u16_IPort_PosX", XY(250.0)},
            {"u16_IPort_PosY", XY(10.0)},
            {"u32_WPort_Depth_NI", Needle(35.0)},
            {"u32_WPort_Depth_NA", Needle(10.0)},
            {"u16_WPort_PosX", XY(250.0)},
            {"u16_WPort_PosY", XY(60.0)},
            {"u32_VPos_Depth_NI", Needle(20.0)},
            {"u32_VPos_Depth_NA", Needle(5.0)},
            {"u16_VPos_PosX", XY(120.0)},
            {"u16_VPos_PosY", XY(5.0)},
            {"u32_Syringe_Steps", Needle(FSmallDrive ? 30.0 : 60.0)},
            {"u16_Syringe_Volume", FSmallDrive ? 2500 : 10000}, // 250 µl or 1000 µl, in tenths
            {"u32_VialSensorDepth", Needle(20.0)},
            {"u16_AirSegment", 30},
            {"u16_Liquid_WaitTime", 1},
            {"u16_TransferSegment", 50},
            {"u16_ExtraVolume", 100},
            {"u16_ImpulseLength", 10},
            {"u16_SampleLoop", FVariableVolume ? 100 : 20},
            {"u16_VialSensor", 1},
            {"u16_SendInject", 0},
            {"u16_SyringeType", FSmallDrive ? 2 : 1},
            {"u16_AvailRackNum", FSmallDrive ? 1 : 2},
            {"u16_SampleTemp", 40},
            {"u16_InjectStatic", 0},
        };
        for (const auto& [field, value] : settings)
            bank.Set(QLatin1String(field), value);
        // Both racks get the same geometry: 12 × 5 vials from (235, 200) mm to (90, 33) mm, so X
        // falls as the vial number rises.
        for (int rack = 1; rack <= 2; ++rack) {
            const QString prefix = QStringLiteral("_Rack%1_").arg(rack);
            bank.Set(QStringLiteral("u32") + prefix + QStringLiteral("Depth_NI"), Needle(41.0));
            bank.Set(QStringLiteral("u32") + prefix + QStringLiteral("Depth_NA"), Needle(20.0));
            bank.Set(QStringLiteral("u16") + prefix + QStringLiteral("Start_X"), XY(235.0));
            bank.Set(QStringLiteral("u16") + prefix + QStringLiteral("Start_Y"), XY(200.0));
            bank.Set(QStringLiteral("u16") + prefix + QStringLiteral("End_X"), XY(90.0));
            bank.Set(QStringLiteral("u16") + prefix + QStringLiteral("End_Y"), XY(33.0));
            bank.Set(QStringLiteral("u16") + prefix + QStringLiteral("NumX"), 12);
            bank.Set(QStringLiteral("u16") + prefix + QStringLiteral("NumY"), 5);
        }
    }

    void WriteStatus(TRegisterBank& bank) const
    {
        bank.Set(QStringLiteral("u32_Cycles_IValve"), FCyclesI);
        bank.Set(QStringLiteral("u32_Cycles_SValve"), FCyclesS);
        bank.Set(QStringLiteral("u16_CurrentJob"), FJob);
        // Rounded to whole tenths and clamped to the register's range.
        bank.Set(QStringLiteral("u16_Temperature"), std::lround(std::clamp(FTemperature, 0.0, 65535.0)));
        int sensors = 0;
        int motors = 0;
        for (int axis = 0; axis < SimAxisCount; ++axis) {
            if (Idle(axis))
                motors |= 1 << axis;
            // A home-switch bit is set only when the motor is exactly at 0 and stopped; X sets bit
            // 0 and the injection needle sets bit 11.
            if (FMotors[axis].Position == 0 && !FMotors[axis].Moving)
                sensors |= 1 << SensorBits[axis];
        }
        if (!FRun.empty() && FRunStepStarted && FRun.front().VialSensor)
            sensors |= 1 << VialSensorBit;
        bank.Set(QStringLiteral("u16_Status_LS"), sensors);
        const int racks = std::clamp(int(bank.Get(QStringLiteral("u16_AvailRackNum"))), 0, 2);
        // A bit mask of installed racks: 2 racks give 3, 1 gives 1 and 0 gives 0. Unlike
        // VialPosition, this clamps to 0..2.
        bank.Set(QStringLiteral("u16_Installed_Rack"), (1 << racks) - 1);
        bank.Set(QStringLiteral("u16_Status_Motor"), motors);
        bank.Set(QStringLiteral("u16_DigitalIO"), FOutputs);
        bank.Set(QStringLiteral("u16_CoolingState"), FCooling ? 1 : 0);
        bank.Set(QStringLiteral("u16_CoolingState_Internal"), FCooling ? 1 : 0);
        // Reads 0 whenever cooling is off, whatever the last set point was.
        bank.Set(QStringLiteral("u16_SetTemp"), FCooling ? FSetTemp : 0);

        bank.Set(QStringLiteral("u32_Device_MotorPos_Syringe"), std::llround(FMotors[saS].Position));
        bank.Set(QStringLiteral("u32_Device_MotorPos_AirNeedle"), std::llround(FMotors[saNA].Position));
        bank.Set(QStringLiteral("u32_Device_MotorPos_InjectionNeedle"), std::llround(FMotors[saNI].Position));
        bank.Set(QStringLiteral("u16_Device_MotorPos_X"), std::llround(FMotors[saX].Position));
        bank.Set(QStringLiteral("u16_Device_MotorPos_Y"), std::llround(FMotors[saY].Position));
        bank.Set(QStringLiteral("u16_Device_MotorPos_SValve"), std::llround(FMotors[saVS].Position));
        bank.Set(QStringLiteral("u16_Device_MotorPos_IValve"), std::llround(FMotors[saVI].Position));
        // Seconds since construction or the last counter reset.
        bank.Set(QStringLiteral("DeviceRuntimeCounter"), (FNowMs - FRuntimeStartMs) / 1000);

        bank.Set(QStringLiteral("u16_ProgramState"), FSeq.State);
        bank.Set(QStringLiteral("u16_CurrentVial"), FSeq.Vial);
        bank.Set(QStringLiteral("u16_CurrentInjection"), FSeq.Injection);
        bank.Set(QStringLiteral("u16_CurrentWashCycle"), FSeq.WashCycle);
        bank.Set(QStringLiteral("u16_CurrentAnalysisTime"), FSeq.AnalysisTime);
    }

    const bool FSmallDrive;
    bool FVariableVolume = false;
    // The model clock in ms, moved on by Advance and never decreased.
    qint64 FNowMs = 0;
    qint64 FRuntimeStartMs = 0;
    std::array<TMotor, SimAxisCount> FMotors{};
    // Steps still to run; the front step is the one in progress.
    std::deque<TRunStep> FRun;
    bool FRunStepStarted = false;
    int FJob = 0; // 0 idle, 1 moving to a vial, 2 wash, 3 injection, 4 service position
    qint64 FCyclesI = 0;
    qint64 FCyclesS = 0;
    bool FCooling = false;
    int FSetTemp = 0;        // tenths of a degree
    double FTemperature = 0; // tenths of a degree
    int FOutputs = 0;
    // Oldest first, at most eight.
    std::vector<TSimError> FErrors;
    // Program N is kept at index N - 1.
    std::array<TStoredProgram, StoredPrograms> FPrograms{};
    TSequence FSeq;
};

} // namespace

// smallDrive selects the drive-dependent factory settings, as in the constructor.
std::unique_ptr<TInstrumentModel> CreateAutosamplerModel(bool smallDrive)
{
    return std::make_unique<TAutosamplerModel>(smallDrive);
}
