/*
 * Lends the data module's ComPort1 to a window. Take() records whether that port was open, closes
 * it, and opens the own Port with its settings, or with the fixed settings under its port name.
 * Release() closes Port and can reopen the data module's port. Bytes go from Port through
 * Splitter, and packets reach Packet only while held. A loss on Port releases the line without
 * giving it back.
 */
#include "comm/LineTakeOver.h"

#include "comm/APPDataModule.h"

TLineTakeOver::TLineTakeOver(TAPPDataModule* dataModule, QObject* parent)
    : QObject(parent),
      Port(new TComPort(dataModule ? dataModule->TransportFactory() : TTransportFactory(), this)),
      Splitter(new TComDataPacket(this)), FDataModule(dataModule)
{
    connect(Port, &TComPort::RxBytes, Splitter, &TComDataPacket::Feed);
    connect(Splitter, &TComDataPacket::Packet, this, [this](const QString& text) {
        if (FHeld)
            Q_EMIT Packet(text);
    });
    connect(Port, &TComPort::Lost, this, &TLineTakeOver::OnPortError);
}

TLineTakeOver::~TLineTakeOver()
{
    // Destroying while held never reopens the data module's port.
    if (FHeld)
        Release(false);
}

bool TLineTakeOver::Take()
{
    if (FHeld)
        return true;
    if (!FDataModule) {
        FLastError = QStringLiteral("There is no line to take over.");
        return false;
    }
    // Qt's lock file refuses a second open of the device while the first is open.
    TComPort* line = FDataModule->ComPort1;
    TComPortSettings settings = line->Settings();
    if (FFixedSettings) {
        const QString port = settings.Port;
        settings = *FFixedSettings;
        settings.Port = port;
    }
    Port->SetSettings(settings);
    // Recorded before Close(), so both a failed open here and a later Release(true) know whether
    // to reopen.
    FLineWasOpen = line->Connected();
    line->Close();
    // Drops any partial packet left from an earlier hold.
    Splitter->Reset();
    if (!Port->Open()) {
        FLastError = Port->LastError();
        if (FLineWasOpen)
            line->Open();
        FLineWasOpen = false;
        return false;
    }
    FLastError.clear();
    FHeld = true;
    return true;
}

void TLineTakeOver::Release(bool giveBack)
{
    if (!FHeld)
        return;
    // Cleared before the port closes, so OnPortError ignores anything reported during the close.
    FHeld = false;
    Port->Close();
    Splitter->Reset();
    const bool reopen = giveBack && FLineWasOpen;
    FLineWasOpen = false;
    // A failure to reopen is reported by the data module like any other port error.
    if (reopen && FDataModule)
        FDataModule->ComPort1->Open();
}

bool TLineTakeOver::Write(const QString& text)
{
    if (!FHeld) {
        FLastError = QStringLiteral("Port Not Open");
        return false;
    }
    if (Port->WriteStr(text))
        return true;
    FLastError = Port->LastError();
    return false;
}

void TLineTakeOver::OnPortError(const QString& message)
{
    // A line that closed under us while held is gone.
    if (!FHeld)
        return;
    FLastError = message;
    // Released before Lost is emitted, so a handler already sees IsHeld() false.
    Release(false);
    Q_EMIT Lost(message);
}
