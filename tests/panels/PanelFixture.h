// What every panel test needs: a settings folder of its own, recorded message boxes, the data module on
// a real serial port (a pseudo-terminal) and a simulated instrument answering on the other side.
#pragma once

#include "comm/APPDataModule.h"
#include "comm/ComLog.h"
#include "sim/SimulatedInstrument.h"
#include "util/AppPaths.h"
#include "widgets/MessageBoxes.h"

#include <QTemporaryDir>
#include <QTest>

#include <memory>

struct TPanelFixture
{
    explicit TPanelFixture(const QString& instrument, TUserState level)
    {
        AppPaths::SetConfigDir(Config.path());
        Sim = std::make_unique<TSimulatedInstrument>(instrument);
        if (!Sim->Start())
            qFatal("cannot start the simulator: %s", qPrintable(Sim->ErrorString()));
        Module = std::make_unique<TAPPDataModule>();
        Module->ComPort1->SetPort(Sim->PortName());
        Module->SetUserState(level);
    }

    QTemporaryDir Config;
    TMessageBoxRecorder Boxes;
    std::unique_ptr<TSimulatedInstrument> Sim;
    std::unique_ptr<TAPPDataModule> Module;
};

// Waits until the queue is empty and the last item was reported.
inline bool WaitUntilIdle(int timeoutMs = 10000)
{
    auto idle = [] { return APPDataModule->ComQueueCount() == 0 && APPDataModule->ComState() == csIdle; };
    if (!QTest::qWaitFor(idle, timeoutMs))
        return false;
    QTest::qWait(60); // the poll tick after the last answer
    return idle();
}
