// The simulated autosampler controller on its own, its clock in the test's hands: motion at the configured
// speeds, homing, valves and their cycle counters, wash and injection runs, cooling, resets and errors.
#include "sim/InstrumentModel.h"
#include "sim/InstrumentSimulator.h"
#include "util/Units.h"

#include <QTest>

namespace {

struct TAutosamplerRig
{
    explicit TAutosamplerRig(const QString& kind = QStringLiteral("K7290"))
        : Bank(Map), Model(CreateInstrumentModel(kind))
    {
        Bank.Set(QStringLiteral("Options"), 0x0001);
        Model->Initialise(Bank);
        At(0);
    }

    // Sets the absolute model time rather than adding to it, so At(1000) means one second after
    // construction however many writes came before it. The model is advanced to that moment before
    // any test reads a register.
    void At(qint64 ms)
    {
        Now = ms;
        Model->Advance(Bank, ms);
    }

    // A write of the toolbox, as the simulator hands it on.
    void Write(const char* field, std::int64_t value)
    {
        // Brings the model up to the current time before the register changes, so work already
        // under way is accounted for up to the moment of the write and not under the new value.
        Model->Advance(Bank, Now);
        // Looks up the field's row so that HoldingWritten gets the same start address and register
        // count that a bus write covering that field would report.
        const TModBusRegister* row = Map.SelectField(QLatin1String(field));
        QVERIFY(row);
        Bank.Set(QLatin1String(field), value);
        // The model reacts to the changed registers at once, so a test can check status fields
        // straight after Write without moving the clock.
        Model->HoldingWritten(Bank, row->FAddress, row->RegisterCount());
    }

    // Splits a 32-bit target into two 16-bit words, high word first. For 241662 (0x3AFFE),
    // MovePos1 gets 3 and MovePos2 gets 0xAFFE. The axis write comes last because it is the
    // command the model acts on, and by then both words must already be in place.
    void Move(int axis, std::int64_t steps)
    {
        Write("u16_MovePos1", steps >> 16);
        Write("u16_MovePos2", steps & 0xFFFF);
        Write("K7180CmdsOwner_MoveAxis", axis);
    }

    std::int64_t Get(const char* field) const { return Bank.Get(QLatin1String(field)); }
    int Motors() const { return int(Get("u16_Status_Motor")); }
    // Each bit of u16_Status_Motor stands for one axis, and a set bit means that axis is idle. The
    // axis constants below are these bit positions.
    bool Idle(int axis) const { return (Motors() >> axis) & 1; }

    // Advances in steps of 100 ms until the motors are all idle; the time it took, or -1.
    qint64 RunUntilIdle(qint64 limitMs = 600000)
    {
        const qint64 start = Now;
        // The clock is stepped before the first check, so a success is always reported as at least
        // 100 ms. A busy state that clears immediately still returns a positive time. With the
        // default limit, the wait gives up after 600 s.
        while (Now - start < limitMs) {
            At(Now + 100);
            // Both conditions must hold: all seven motor bits set (0x7F), and no job in
            // u16_CurrentJob. A wash or injection job can sit between motor moves with every motor
            // briefly idle.
            if (Motors() == 0x7F && Get("u16_CurrentJob") == 0)
                return Now - start;
        }
        return -1;
    }

    // Map is declared before Bank on purpose. Members are built in declaration order, and the
    // Bank(Map) initialiser needs Map to exist first.
    TMBK7180 Map;
    TRegisterBank Bank;
    std::unique_ptr<TInstrumentModel> Model;
    qint64 Now = 0;
};

// These are axis bit positions in u16_Status_Motor and the axis argument of the MoveAxis and
// StopAxis commands. Bit 2 has no name here but is still counted in the 0x7F all-idle mask.
constexpr int Y = 0, NA = 1, X = 3, VI = 4, S = 5, VS = 6;

// Converts millimetres to register steps with the X/Y factor. Expected values in the tests
// therefore follow the Units constants, not hard-coded step counts.
qint64 XY(double mm)
{
    return Units::ToRegister(mm, Units::StepsPerMmXY);
}

qint64 Needle(double mm)
{
    return Units::ToRegister(mm, Units::StepsPerMmNeedle);
}

} // namespace

// QtTest runs these private slots in the order they are declared here. Through its _data suffix,
// factoryDefaults_data supplies one run of factoryDefaults per row.
class TestAutosamplerModel : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void factoryDefaults_data();
    void factoryDefaults();
    void startsIdleAtHome();
    void axisMovesAtItsSpeed();
    void homingAndStop();
    void needleAndSyringeTakeThirtyTwoBits();
    void moveBeyondTheLimitIsAnError();
    void valvesCountTheirSwitches();
    void washKeepsTheMotorsBusy();
    void injectionFromAVial();
    void moveToVialUsesTheTaughtPositions();
    void programsAreStoredAndLoaded();
    void sequenceRunsThroughTheVials();
    void sequenceSkipsAMissingVial();
    void sequenceStopsAndRefusesAnEmptyRange();
    void coolingApproachesItsSetPoint();
    void resets();
    void clearAllErrors();
    void identityNeedsTheUnlock();
};

void TestAutosamplerModel::factoryDefaults_data()
{
    // Each row names the model kind to build, a field to read and the value expected right after
    // construction. The XY and Needle rows state limits in millimetres.
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("field");
    QTest::addColumn<qint64>("value");
    // The factory defaults of the service documents.
    QTest::newRow("speed X 2200 steps/s") << "K7290"
                                          << "u16_Speed_Motor_X" << qint64(12291);
    QTest::newRow("speed syringe valve 500 steps/s") << "K7290"
                                                     << "u16_Speed_Motor_SyringeValve" << qint64(2793);
    QTest::newRow("acceleration syringe") << "K7290"
                                          << "u16_Acc_Motor_Syringe" << qint64(8);
    QTest::newRow("step mode needle 1/2") << "K7290"
                                          << "u16_StepMode_Motor_AirNeedle" << qint64(1);
    QTest::newRow("step mode X 1/4") << "K7290"
                                     << "u16_StepMode_Motor_X" << qint64(2);
    QTest::newRow("limit X 255.0 mm") << "K7290"
                                      << "u16_MaxMotor_X" << XY(255.0);
    QTest::newRow("limit Y 200.0 mm") << "K7290"
                                      << "u16_MaxMotor_Y" << XY(200.0);
    QTest::newRow("limit Y 110.0 mm small") << "K7260"
                                            << "u16_MaxMotor_Y" << XY(110.0);
    QTest::newRow("syringe 60 mm") << "K7290"
                                   << "u32_Syringe_Steps" << qint64(241662);
    QTest::newRow("syringe 30 mm") << "K7260"
                                   << "u32_Syringe_Steps" << qint64(120831);
    QTest::newRow("big drive") << "K7290"
                               << "u16_SyringeType" << qint64(1);
    QTest::newRow("small drive") << "K7260"
                                 << "u16_SyringeType" << qint64(2);
    QTest::newRow("two racks") << "K7290"
                               << "u16_AvailRackNum" << qint64(2);
    QTest::newRow("one rack") << "K7260"
                              << "u16_AvailRackNum" << qint64(1);
    QTest::newRow("installed racks") << "K7290"
                                     << "u16_Installed_Rack" << qint64(3);
    QTest::newRow("installed rack") << "K7260"
                                    << "u16_Installed_Rack" << qint64(1);
    QTest::newRow("fixed loop 20 µl") << "K7290"
                                      << "u16_SampleLoop" << qint64(20);
    QTest::newRow("air segment 3.0 µl") << "K7290"
                                        << "u16_AirSegment" << qint64(30);
    QTest::newRow("rack 1 start X 235.0 mm") << "K7290"
                                             << "u16_Rack1_Start_X" << qint64(0x53FE);
    QTest::newRow("rack 2 12 x 5") << "K7290"
                                   << "u16_Rack2_NumX" << qint64(12);
    QTest::newRow("vial sensor depth 20 mm") << "K7290"
                                             << "u32_VialSensorDepth" << Needle(20.0);
}

void TestAutosamplerModel::factoryDefaults()
{
    QFETCH(QString, kind);
    QFETCH(QString, field);
    QFETCH(qint64, value);
    // Each row builds a fresh rig of its kind, so the rows never see each other's writes.
    TAutosamplerRig rig(kind);
    QCOMPARE(rig.Bank.Get(field), value);
}

void TestAutosamplerModel::startsIdleAtHome()
{
    TAutosamplerRig rig;
    QCOMPARE(rig.Motors(), 0x7F);
    // Every home switch is on; the vial sensor is not.
    QCOMPARE(rig.Get("u16_Status_LS"), 0x0C6B);
    QCOMPARE(rig.Get("u16_Temperature"), 225); // 22.5 °C
    QCOMPARE(rig.Get("u32_Cycles_IValve"), 0);
}

void TestAutosamplerModel::axisMovesAtItsSpeed()
{
    TAutosamplerRig rig;
    // XY(100.0) lands on 9150 steps, as the checks below expect. At 2200 steps/s that takes about
    // 4.16 s. The axis is therefore still moving at 4000 ms and finished by 4200 ms.
    rig.Move(X, XY(100.0));
    QVERIFY(!rig.Idle(X));
    QCOMPARE(rig.Motors(), 0x7F & ~(1 << X));
    rig.At(1000);
    // 2200 steps per second.
    QVERIFY(qAbs(rig.Get("u16_Device_MotorPos_X") - 2200) <= 1);
    QVERIFY(!rig.Idle(X));
    QCOMPARE(rig.Get("u16_Status_LS") & 1, 0); // left its home switch
    rig.At(4000);
    QVERIFY(rig.Get("u16_Device_MotorPos_X") > 8000 && !rig.Idle(X));
    rig.At(4200);
    QCOMPARE(rig.Get("u16_Device_MotorPos_X"), 9150);
    QCOMPARE(rig.Motors(), 0x7F);

    // A faster motor gets there sooner.
    rig.Write("u16_Speed_Motor_Y", 2 * 12291);
    rig.Move(Y, XY(100.0));
    rig.At(6300);
    QCOMPARE(rig.Get("u16_Device_MotorPos_Y"), 9150);
    QCOMPARE(rig.Motors(), 0x7F);
}

void TestAutosamplerModel::homingAndStop()
{
    TAutosamplerRig rig;
    rig.Write("u16_MovePos1", XY(50.0));
    rig.Write("u16_MovePos2", XY(20.0));
    // The XY command takes X from MovePos1 and Y from MovePos2, as the position checks after the
    // move confirm. The command register's own value is not used here.
    rig.Write("K7180CmdsOwner_MoveXYAxis", 0);
    QVERIFY(!rig.Idle(X) && !rig.Idle(Y));
    QVERIFY(rig.RunUntilIdle() > 0);
    QCOMPARE(rig.Get("u16_Device_MotorPos_X"), XY(50.0));
    QCOMPARE(rig.Get("u16_Device_MotorPos_Y"), XY(20.0));

    // Homing returns the axes to step 0 and turns their home switches back on.
    rig.Write("K7180CmdsOwner_InitXYAxis", 0);
    QVERIFY(rig.RunUntilIdle() > 0);
    QCOMPARE(rig.Get("u16_Device_MotorPos_X"), 0);
    QCOMPARE(rig.Get("u16_Status_LS") & 0x0009, 0x0009); // X and Y home switches

    rig.Move(X, XY(200.0));
    rig.At(rig.Now + 1000);
    rig.Write("K7180CmdsUser_StopAxis", X);
    // The position is read straight after the stop. Three seconds later it must be unchanged, so
    // the stop takes effect at once, with no run-out.
    const auto stopped = rig.Get("u16_Device_MotorPos_X");
    rig.At(rig.Now + 3000);
    QCOMPARE(rig.Get("u16_Device_MotorPos_X"), stopped);
    QVERIFY(rig.Idle(X));
    // The command register is back to 0 once the command was taken.
    QCOMPARE(rig.Get("K7180CmdsUser_StopAxis"), 0);
}

void TestAutosamplerModel::needleAndSyringeTakeThirtyTwoBits()
{
    TAutosamplerRig rig;
    rig.Move(S, 241662); // 60.0 mm: "0003" "AFFE"
    QVERIFY(!rig.Idle(S));
    QVERIFY(rig.RunUntilIdle() > 0);
    // A syringe position above 65535 must survive the two-word command and come back whole in the
    // 32-bit status field.
    QCOMPARE(rig.Get("u32_Device_MotorPos_Syringe"), 241662);
    // Low word first in the position block.
    QCOMPARE(rig.Bank.Input(129), 0xAFFE);
    QCOMPARE(rig.Bank.Input(130), 0x0003);
    rig.Move(NA, Needle(10.0));
    QVERIFY(rig.RunUntilIdle() > 0);
    QCOMPARE(rig.Get("u32_Device_MotorPos_AirNeedle"), Needle(10.0));
}

void TestAutosamplerModel::moveBeyondTheLimitIsAnError()
{
    TAutosamplerRig rig;
    // The error counter is read first so the check below does not depend on how many errors the
    // rig already holds; a fresh rig starts with one.
    const auto errors = rig.Get("DeviceErrorCntSW");
    // 300 mm is beyond the 255 mm X limit listed in the defaults. The command is refused before
    // any motion, so the axis stays idle and at 0.
    rig.Move(X, XY(300.0));
    QVERIFY(rig.Idle(X));
    rig.At(5000);
    QCOMPARE(rig.Get("u16_Device_MotorPos_X"), 0);
    QCOMPARE(rig.Get("DeviceErrorCntSW"), errors + 1);
    QVERIFY(rig.Bank.GetString("DeviceErrorStringSW").startsWith("MOVE_BEYOND_LIMIT"));
}

void TestAutosamplerModel::valvesCountTheirSwitches()
{
    TAutosamplerRig rig;
    rig.Write("K7180CmdsOwner_InjectionValve", 1);
    QCOMPARE(rig.Get("u16_Device_MotorPos_IValve"), 1); // in place at once
    QCOMPARE(rig.Get("u32_Cycles_IValve"), 1);
    QVERIFY(!rig.Idle(VI)); // its motor is still busy for a moment
    rig.At(500);
    QVERIFY(rig.Idle(VI));
    // Writing the position the valve already holds does not add a cycle. Only a real change of
    // position counts.
    rig.Write("K7180CmdsOwner_InjectionValve", 1); // already there
    QCOMPARE(rig.Get("u32_Cycles_IValve"), 1);
    rig.Write("K7180CmdsOwner_InjectionValve", 0);
    QCOMPARE(rig.Get("u32_Cycles_IValve"), 2);

    rig.Write("K7180CmdsOwner_SyringeValve", 1);
    QCOMPARE(rig.Get("u16_Device_MotorPos_SValve"), 1);
    QCOMPARE(rig.Get("u32_Cycles_SValve"), 1);
    QVERIFY(!rig.Idle(VS));
}

void TestAutosamplerModel::washKeepsTheMotorsBusy()
{
    TAutosamplerRig rig;
    rig.Write("K7180CmdsOwner_SyringeValve", 1);
    // The valve is switched first so that the expected count is 1 plus the wash's own switches:
    // four for a wash value of 2, ending back at position 1.
    rig.Write("K7180CmdsUser_DoWash_WP", 2);
    QCOMPARE(rig.Get("u16_CurrentJob"), 2);
    rig.At(1000);
    // One second in, at least one motor is busy. The wash is carried out as motion over time, not
    // finished at the moment of the write.
    QVERIFY(rig.Motors() != 0x7F);
    QVERIFY(rig.RunUntilIdle() > 0);
    // At the wash port, needles up again, two strokes through the syringe valve.
    QCOMPARE(rig.Get("u16_Device_MotorPos_X"), rig.Get("u16_WPort_PosX"));
    QCOMPARE(rig.Get("u16_Device_MotorPos_Y"), rig.Get("u16_WPort_PosY"));
    QCOMPARE(rig.Get("u32_Device_MotorPos_InjectionNeedle"), 0);
    QCOMPARE(rig.Get("u32_Cycles_SValve"), 1 + 4);
    QCOMPARE(rig.Get("u16_Device_MotorPos_SValve"), 1);
    QCOMPARE(rig.Get("u16_CurrentJob"), 0);
}

void TestAutosamplerModel::injectionFromAVial()
{
    TAutosamplerRig rig;
    rig.Write("K7180CmdsUser_InjectVial", 1);
    QCOMPARE(rig.Get("u16_CurrentJob"), 3);
    bool vialSensed = false;
    // The loop is capped at 6000 steps of 100 ms (600 s). The vial sensor bit is sampled on every
    // step because it is only expected while the needle is in the vial, not once the job is done.
    for (int step = 0; step < 6000 && rig.Get("u16_CurrentJob") != 0; ++step) {
        rig.At(rig.Now + 100);
        vialSensed = vialSensed || (rig.Get("u16_Status_LS") & 0x1000) != 0;
    }
    QCOMPARE(rig.Get("u16_CurrentJob"), 0);
    QVERIFY(vialSensed);
    // Loaded from the vial, injected at the port: two switches, ending in the inject position.
    QCOMPARE(rig.Get("u32_Cycles_IValve"), 2);
    QCOMPARE(rig.Get("u16_Device_MotorPos_IValve"), 0);
    QCOMPARE(rig.Get("u16_Device_MotorPos_X"), rig.Get("u16_IPort_PosX"));

    // There is no vial 999.
    rig.Write("K7180CmdsUser_InjectVial", 999);
    QCOMPARE(rig.Get("u16_VialError"), 999);
    QCOMPARE(rig.Get("u16_CurrentJob"), 0);
}

void TestAutosamplerModel::moveToVialUsesTheTaughtPositions()
{
    TAutosamplerRig rig;
    // Teach rack 1 anew: its first vial now sits at 200.0 / 150.0 mm.
    rig.Write("u16_Rack1_Start_X", XY(200.0));
    rig.Write("u16_Rack1_Start_Y", XY(150.0));
    rig.Write("K7180CmdsOwner_MoveToVial", 1);
    QVERIFY(rig.RunUntilIdle() > 0);
    QCOMPARE(rig.Get("u16_Device_MotorPos_X"), XY(200.0));
    QCOMPARE(rig.Get("u16_Device_MotorPos_Y"), XY(150.0));
    QCOMPARE(rig.Get("u16_Rack1_Start_X"), XY(200.0));
    // Vial 5 is the last of the first column: the rack's end Y.
    rig.Write("K7180CmdsOwner_MoveToVial", 5);
    QVERIFY(rig.RunUntilIdle() > 0);
    QCOMPARE(rig.Get("u16_Device_MotorPos_Y"), rig.Get("u16_Rack1_End_Y"));

    // This provokes a vial error only so that ClearVialError can be shown to reset it to 0.
    rig.Write("K7180CmdsUser_InjectVial", 999);
    QCOMPARE(rig.Get("u16_VialError"), 999);
    rig.Write("K7180CmdsUser_ClearVialError", 1);
    QCOMPARE(rig.Get("u16_VialError"), 0);
}

void TestAutosamplerModel::programsAreStoredAndLoaded()
{
    TAutosamplerRig rig;
    QCOMPARE(rig.Get("u32_ProgNumber"), 1);
    QCOMPARE(rig.Get("u16_AnalysisTime"), 30);
    // Program 3 gets its own analysis time and wash scheme.
    rig.Write("u32_ProgNumber", 3);
    rig.Write("u16_AnalysisTime", 123);
    rig.Write("u16_WashProgram", 0x2130);
    // SaveProgram stores the working set under the current u32_ProgNumber (3). LoadProgram then
    // replaces the working set with slot 2's stored values, which are the defaults.
    rig.Write("K7180CmdsUser_SaveProgram", 0);
    rig.Write("K7180CmdsUser_LoadProgram", 2);
    QCOMPARE(rig.Get("u32_ProgNumber"), 2);
    QCOMPARE(rig.Get("u16_AnalysisTime"), 30);
    QCOMPARE(rig.Get("u16_WashProgram"), 0x1001);
    rig.Write("K7180CmdsUser_LoadProgram", 3);
    QCOMPARE(rig.Get("u32_ProgNumber"), 3);
    QCOMPARE(rig.Get("u16_AnalysisTime"), 123);
    QCOMPARE(rig.Get("u16_WashProgram"), 0x2130);
    // This field was never written in this test, so it also comes back from slot 3 as it stood
    // when the slot was saved.
    QCOMPARE(rig.Get("u32_Depth_NI"), Needle(41.0));
    // There is no program 11: the working set stays.
    rig.Write("K7180CmdsUser_LoadProgram", 11);
    QCOMPARE(rig.Get("u32_ProgNumber"), 3);
}

namespace {

// Starts program `program` over `first`..`last` with `injections` each.
void StartSequence(TAutosamplerRig& rig, int program, int first, int last, int injections)
{
    // All sequence parameters are written before StartProgram. The start command acts at the
    // moment of its write, so later writes would be too late.
    rig.Write("u32_ProgNumber", program);
    rig.Write("u16_Vial_Start", first);
    rig.Write("u16_Vial_End", last);
    rig.Write("u16_Injections", injections);
    rig.Write("K7180CmdsUser_StartProgram", 0);
}

// Steps the clock by 100 ms while the sequence is busy; each (vial, injection) seen, in order.
QList<QPair<qint64, qint64>> RunSequence(TAutosamplerRig& rig, qint64* maxWash = nullptr,
                                         qint64* maxTime = nullptr)
{
    QList<QPair<qint64, qint64>> seen;
    // The cap of 10000 steps is 1000 s. The state is sampled before each clock step, so the first
    // vial and injection are recorded even if they change on the first step.
    for (int step = 0; step < 10000 && rig.Get("u16_ProgramState") == 1; ++step) {
        const QPair<qint64, qint64> now{rig.Get("u16_CurrentVial"), rig.Get("u16_CurrentInjection")};
        // A pair is added only when it differs from the last one added. Repeated samples of the
        // same injection collapse into a single entry, and the list keeps the order of first
        // appearance.
        if (seen.isEmpty() || seen.last() != now)
            seen << now;
        if (maxWash)
            *maxWash = std::max<qint64>(*maxWash, rig.Get("u16_CurrentWashCycle"));
        if (maxTime)
            *maxTime = std::max<qint64>(*maxTime, rig.Get("u16_CurrentAnalysisTime"));
        rig.At(rig.Now + 100);
    }
    return seen;
}

} // namespace

void TestAutosamplerModel::sequenceRunsThroughTheVials()
{
    TAutosamplerRig rig;
    // Program 1 over vials 1 to 3 with two injections each should yield six (vial, injection)
    // pairs, all injections of one vial before the next vial.
    StartSequence(rig, 1, 1, 3, 2);
    QCOMPARE(rig.Get("u16_ProgramState"), 1); // BUSY
    // Right after the start, the AP_ fields show program 1's parameters, copied when the sequence
    // began.
    QCOMPARE(rig.Get("u16_AP_AnalysisTime"), 30);
    QCOMPARE(rig.Get("u16_AP_RackTemperature"), 40);
    QCOMPARE(rig.Get("u16_AP_InjectionVolume"), 100);
    const qint64 start = rig.Now;
    qint64 maxWash = 0;
    qint64 maxTime = 0;
    const auto seen = RunSequence(rig, &maxWash, &maxTime);
    const QList<QPair<qint64, qint64>> expected{{1, 1}, {1, 2}, {2, 1}, {2, 2}, {3, 1}, {3, 2}};
    QCOMPARE(seen, expected);
    QCOMPARE(rig.Get("u16_ProgramState"), 0); // IDLE
    QCOMPARE(maxWash, 2);                     // one before and one after each injection
    // 29 rather than 30 allows for the sampling: RunSequence reads the countdown before each 100
    // ms step, so it can miss the final value.
    QVERIFY(maxTime >= 29);
    QCOMPARE(rig.Get("u16_CurrentAnalysisTime"), 30); // the last analysis ran to its end
    QCOMPARE(rig.Get("u16_VialError"), 0);
    // A demonstration of six injections is over within a minute.
    QVERIFY(rig.Now - start < 60000);
    QCOMPARE(rig.Get("u16_Device_MotorPos_IValve"), 0);
}

void TestAutosamplerModel::sequenceSkipsAMissingVial()
{
    // The small drive has one rack of 60 vials: vial 61 is not on the tray.
    TAutosamplerRig rig(QStringLiteral("K7260"));
    // With one injection per vial, only vial 60 runs. Vials 61 and 62 are each refused, and the
    // sequence still ends in IDLE.
    StartSequence(rig, 1, 60, 62, 1);
    const auto seen = RunSequence(rig);
    QCOMPARE(seen, (QList<QPair<qint64, qint64>>{{60, 1}}));
    QCOMPARE(rig.Get("u16_VialError"), 62); // the last failing vial
    QCOMPARE(rig.Get("u16_ProgramState"), 0);
}

void TestAutosamplerModel::sequenceStopsAndRefusesAnEmptyRange()
{
    TAutosamplerRig rig;
    StartSequence(rig, 1, 1, 3, 2);
    rig.At(rig.Now + 3000);
    QCOMPARE(rig.Get("u16_ProgramState"), 1);
    rig.Write("K7180CmdsUser_StopProgram", 1);
    // The stop takes effect at the write. Sixty more seconds leave the state at IDLE, so the
    // sequence does not resume by itself.
    QCOMPARE(rig.Get("u16_ProgramState"), 0);
    rig.At(rig.Now + 60000);
    QCOMPARE(rig.Get("u16_ProgramState"), 0);

    // A first vial after the last vial is refused with state 3 at start, and so is program number
    // 12.
    StartSequence(rig, 1, 5, 4, 1);
    QCOMPARE(rig.Get("u16_ProgramState"), 3); // ERROR
    StartSequence(rig, 12, 1, 1, 1);
    QCOMPARE(rig.Get("u16_ProgramState"), 3);
}

void TestAutosamplerModel::coolingApproachesItsSetPoint()
{
    TAutosamplerRig rig;
    rig.Write("K7180CmdsOwner_StartCooling", 40); // 4.0 °C
    QCOMPARE(rig.Get("u16_CoolingState"), 1);
    QCOMPARE(rig.Get("u16_SetTemp"), 40);
    // The temperature is in tenths of a degree. After one minute it lies strictly between the
    // start value, 225, and the set point, 40, so it is approached gradually rather than jumped
    // to.
    rig.At(60000);
    const auto minute = rig.Get("u16_Temperature");
    QVERIFY(minute < 225 && minute > 40);
    rig.At(600000);
    QCOMPARE(rig.Get("u16_Temperature"), 40);
    rig.Write("K7180CmdsOwner_StopCooling", 1);
    QCOMPARE(rig.Get("u16_CoolingState"), 0);
    // After cooling stops, the temperature drifts back to the 225 start value within the next 600
    // s.
    rig.At(1200000);
    QCOMPARE(rig.Get("u16_Temperature"), 225);
}

void TestAutosamplerModel::resets()
{
    TAutosamplerRig rig;
    rig.Write("K7180CmdsOwner_InjectionValve", 1);
    rig.Write("K7180CmdsOwner_SyringeValve", 1);
    // ResetIValve zeroes only the injection valve counter. The syringe valve's single switch is
    // still counted until its own reset.
    rig.Write("K7180CmdsOwner_ResetIValve", 1);
    QCOMPARE(rig.Get("u32_Cycles_IValve"), 0);
    QCOMPARE(rig.Get("u32_Cycles_SValve"), 1);
    rig.Write("K7180CmdsOwner_ResetSValve", 1);
    QCOMPARE(rig.Get("u32_Cycles_SValve"), 0);

    // Settings persist until the reset to factory defaults.
    rig.Write("u16_Speed_Motor_X", 1000);
    rig.Write("u16_Rack1_NumX", 8);
    rig.At(1000);
    QCOMPARE(rig.Get("u16_Speed_Motor_X"), 1000);
    // ResetAll restores the factory values listed in factoryDefaults, 12291 and 12. The clock step
    // before it shows the written settings do not revert on their own.
    rig.Write("K7180CmdsOwner_ResetAll", 1);
    QCOMPARE(rig.Get("u16_Speed_Motor_X"), 12291);
    QCOMPARE(rig.Get("u16_Rack1_NumX"), 12);
}

void TestAutosamplerModel::clearAllErrors()
{
    TAutosamplerRig rig;
    // A freshly built rig already holds one software error, so ClearAll has something to clear.
    QCOMPARE(rig.Get("DeviceErrorCntSW"), 1);
    QCOMPARE(rig.Get("DeviceErrorCodeSW_Base1"), 3);
    QCOMPARE(rig.Get("DeviceErrorCodeSW_Sub1"), 17);
    QVERIFY(!rig.Bank.GetString("DeviceErrorStringSW").isEmpty());
    rig.Write("CommonCmdsOwner_ErrorCodeSW_ClearAll", 1);
    QCOMPARE(rig.Get("DeviceErrorCntSW"), 0);
    QCOMPARE(rig.Get("DeviceErrorCodeSW_Base1"), 0);
    QCOMPARE(rig.Get("DeviceErrorCodeSW_Sub1"), 0);
    QCOMPARE(rig.Bank.GetString("DeviceErrorStringSW"), QString());
}

void TestAutosamplerModel::identityNeedsTheUnlock()
{
    TInstrumentSimulator sim(QStringLiteral("K7290"));
    const QByteArray writeSerial = ":0F1000280004084E45573100000000??";
    // The same frame is sent before and after the second frame. Before it, the serial write gets a
    // short reply that differs from the echo expected later.
    QCOMPARE(QString::fromLatin1(*sim.Answer(writeSerial)), QStringLiteral(":0F90035E\r\n"));
    QVERIFY(sim.Answer(":0F06006A8627??"));
    // Only after the second frame is the serial write accepted: its reply starts with the echoed
    // header, and the Serial field changes.
    QVERIFY(QString::fromLatin1(*sim.Answer(writeSerial)).startsWith(":0F10002800"));
    QCOMPARE(sim.Bank().GetString("Serial"), QStringLiteral("NEW1"));
    // The autosampler reports itself as one.
    QCOMPARE(sim.Bank().Get("DeviceClass"), 0x0002);
}

// Provides a main() that runs the test object under a non-GUI application, so no display is
// needed.
QTEST_GUILESS_MAIN(TestAutosamplerModel)
#include "tst_AutosamplerModel.moc"
