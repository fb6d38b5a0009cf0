/*
 * Wraps one serial transport made by a factory and reports its state through signals. Open makes
 * the transport on first use and wires its data and loss signals. It then checks the port name and
 * opens with the current settings, ending in Error or AfterOpen. Close, Lose and a loss the
 * transport notices itself all end in AfterClose; the last two are followed by Lost. WriteStr and
 * Open keep the reason of their last failure in LastError.
 */
#include "comm/ComPort.h"

#include "util/AppPaths.h"

TComPort::TComPort(TTransportFactory factory, QObject* parent)
    : QObject(parent), FFactory(factory ? std::move(factory) : TTransportFactory(CreateQtSerialTransport)),
      FIniPath(AppPaths::ConfigFile(QLatin1String(ComPortIniName)))
{
}

TComPort::~TComPort()
{
    if (FTransport)
        FTransport->Close();
}

bool TComPort::Open()
{
    if (Connected())
        return true;
    FLost = false;
    // The transport is made once, on the first Open, and kept across closes, so its signals are
    // connected only once.
    if (!FTransport) {
        FTransport = FFactory();
        connect(FTransport.get(), &TSerialTransport::DataReceived, this, &TComPort::RxBytes);
        // A loss noticed by the transport is reported the same way as Lose: the reason becomes
        // LastError, then AfterClose, then Lost.
        connect(FTransport.get(), &TSerialTransport::ConnectionLost, this, [this](const QString& reason) {
            FLastError = reason;
            FLost = true;
            Q_EMIT AfterClose();
            Q_EMIT Lost(reason);
        });
    }
    // Checked here, before the serial layer takes a lock file named after it.
    if (const QString problem = PortNameProblem(FSettings.Port); !problem.isEmpty()) {
        FLastError = problem;
        Q_EMIT Error(FLastError);
        return false;
    }
    if (!FTransport->Open(FSettings)) {
        FLastError = FTransport->ErrorString();
        Q_EMIT Error(FLastError);
        return false;
    }
    // A successful open clears the reason of any earlier failure.
    FLastError.clear();
    Q_EMIT AfterOpen();
    return true;
}

void TComPort::Close()
{
    // Reset before the early return, so closing a port that was lost stops it counting as lost.
    FLost = false;
    if (!Connected())
        return;
    FTransport->Close();
    Q_EMIT AfterClose();
}

void TComPort::Lose(const QString& reason)
{
    // On a port that is not open this does nothing, so no second AfterClose or Lost follows.
    if (!Connected())
        return;
    FTransport->Close();
    FLastError = reason;
    FLost = true;
    Q_EMIT AfterClose();
    Q_EMIT Lost(reason);
}

bool TComPort::Connected() const
{
    return FTransport && FTransport->IsOpen();
}

QStringList TComPort::LoadSettings()
{
    return LoadComPortSettings(FIniPath, FSettings);
}

QString TComPort::StoreSettings()
{
    return StoreComPortSettings(FIniPath, FSettings);
}

bool TComPort::WriteStr(const QString& text)
{
    if (!Connected()) {
        FLastError = QStringLiteral("Port Not Open");
        return false;
    }
    // Each character is written as one Latin-1 byte.
    if (!FTransport->Write(text.toLatin1())) {
        FLastError = FTransport->ErrorString();
        return false;
    }
    return true;
}
