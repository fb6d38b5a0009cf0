// The search for an instrument over every listed serial port: one port after the other at 115200 baud,
// open, read ManufacturerDeviceID through the queue, compare its first five characters with the model
// designations the caller accepts, close. It stops at the first match and leaves the port set to it,
// closed, for the panel to connect. A search that ends without a find (nothing found, aborted, closed)
// leaves the port setting as it was before, so the user's configured port is not lost.
//
// Event-driven: Start() returns at once; each step follows the engine's report of the identity read
// (answer or time-out). The search owns its identity reads: their reports come to it, whatever window is
// in front, and the answers to anything else still go to whoever queued it.
#pragma once

#include "comm/ComQueueItem.h"
#include "modbus/Modbus.h"

#include <QObject>
#include <QPointer>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>

class TAPPDataModule;

// What the search looks for.
enum TDeviceClass : std::uint8_t
{
    dcK2040 = 0, // pump
    dcK7290 = 1, // autosampler
};

namespace InstrumentSearchTexts {
inline constexpr char Searching[] = " searching... ";
inline constexpr char NoDevice[] = "No Device Found!";
inline constexpr char CannotOpen[] = "cannot open: ";
} // namespace InstrumentSearchTexts

// The first five characters of ManufacturerDeviceID that count as a match.
QStringList AcceptedPrefixes(TDeviceClass deviceClass);
// "K2040/2045 FOUND!", "K7290 FOUND!"
QString FoundMessage(TDeviceClass deviceClass);
// "not K2040/2045!", "not K7290/7260!"
QString NotMatchingMessage(TDeviceClass deviceClass);
// Whether an identity text, as read (blanks already dropped), names an accepted instrument.
bool IsAcceptedIdentity(TDeviceClass deviceClass, const QString& deviceId);

class TInstrumentSearch : public QObject
{
    Q_OBJECT
public:
    static constexpr int SearchBaudRate = 115200;

    explicit TInstrumentSearch(TAPPDataModule* dataModule, QObject* parent = nullptr);
    ~TInstrumentSearch() override;

    // Set by the caller before Start().
    TDeviceClass DeviceClass = dcK2040;
    // The port names to try, in order; by default the port catalogue (system ports, then simulated ones).
    std::function<QStringList()> ListPorts;

    // Builds the identity read.
    std::unique_ptr<TModbus> ModBus;
    // The last item the search queued.
    TComQueueItemPtr TxItem;
    bool IsTimeOut = false;
    bool IsRightPort = false;
    bool IsAnswer = false;
    bool IsAbort = false;

    // Empties the list and starts with the first port. No effect while a search runs.
    void Start();
    // Takes effect before the next port; the port being tried finishes its read first.
    void Abort();
    bool IsSearching() const { return FSearching; }

    // One line per port tried.
    const QStringList& Lines() const { return FLines; }
    // The port where the instrument answered, or empty.
    QString FoundPort() const { return FFoundPort; }

Q_SIGNALS:
    void Started();
    // Line `index` was added (index == Lines().size() - 1) or completed.
    void LineChanged(int index, const QString& text);
    // The search is over: found, not found, aborted, or no port listed. The port is closed.
    void Finished(bool found);

private:
    bool SendRxCOMItem(const QString& AField);
    void OnReceivePacket(const TComQueueItemPtr& item);
    void TryNextPort();
    void PortDone();
    void Finish(bool found);
    void SetLine(int index, const QString& text);

    QPointer<TAPPDataModule> FDataModule;
    bool FSearching = false;
    bool FWaiting = false; // the identity read of the current port is not yet reported
    QStringList FPorts;
    int FIndex = -1;
    QStringList FLines;
    QString FFoundPort;
    // The port setting before the search, given back when nothing is found.
    QString FPortBefore;
    qint32 FBaudRateBefore = 0;
};
