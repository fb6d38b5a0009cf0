// A stream of a window's own on the data module's line (the degasser's vacuum plot, the detector's
// diagnostic stream). One line has one user: taking it over closes the data module's port (what it had
// queued goes back to its owners as not sent) and opens a port of its own with the same settings and the
// data module's transport factory; giving it back closes that port and reopens the data module's port
// if it was open before.
#pragma once

#include "comm/ComDataPacket.h"
#include "comm/ComPort.h"

#include <QObject>
#include <QPointer>

#include <optional>

class TAPPDataModule;

class TLineTakeOver : public QObject
{
    Q_OBJECT
public:
    explicit TLineTakeOver(TAPPDataModule* dataModule, QObject* parent = nullptr);
    ~TLineTakeOver() override;

    // The line of its own and its splitter, for their owner's settings (start and stop texts).
    TComPort* const Port;
    TComDataPacket* const Splitter;

    // Settings of its own for the taken line (a stream with fixed line settings); the port name still
    // comes from the data module's line when the line is taken. Without them the line keeps the data
    // module's settings.
    void SetFixedSettings(const TComPortSettings& settings) { FFixedSettings = settings; }

    // Takes the line over. On failure the data module's port is reopened if it was open, LastError() says
    // why, and false is returned.
    bool Take();
    // Gives the line up: the own port closes; with `giveBack` the data module's port opens again if it
    // was open before Take().
    void Release(bool giveBack);
    bool IsHeld() const { return FHeld; }

    // Writes text as bytes on the own line; false (LastError says why) when it cannot.
    bool Write(const QString& text);
    QString LastError() const { return FLastError; }

Q_SIGNALS:
    void Packet(const QString& text);
    // The own line failed while held (unplugged, write error). It has been released, not given back:
    // the data module could not open it either.
    void Lost(const QString& message);

private:
    void OnPortError(const QString& message);

    QPointer<TAPPDataModule> FDataModule;
    bool FHeld = false;
    bool FLineWasOpen = false;
    QString FLastError;
    std::optional<TComPortSettings> FFixedSettings;
};
