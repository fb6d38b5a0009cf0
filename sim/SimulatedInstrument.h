// One simulated instrument on its own pseudo-terminal, with optional line faults.
#pragma once

#include "sim/InstrumentSimulator.h"
#include "sim/PtyLink.h"

#include <QObject>
#include <QTimer>

// Named failure modes, so a test says what it simulates.
struct TSimFaults
{
    int DelayMs = 0;      // every answer this late
    bool Silent = false;  // no answer at all, nothing sent on its own
    int DropEveryNth = 0; // no answer to every n-th request
    int LateEveryNth = 0; // every n-th answer comes LateMs late
    int LateMs = 0;
    QByteArray Noise; // sent before every answer
    // By register name: reads of these go unanswered, or are refused with exception 02 (illegal data
    // address); writes to these are refused with exception 03 (illegal data value). A decimal number
    // names every request that starts at that address, whatever its register kind.
    QStringList DropReads;
    QStringList RefuseReads;
    QStringList RefuseWrites;
};

class TSimulatedInstrument : public QObject
{
    Q_OBJECT
public:
    explicit TSimulatedInstrument(const QString& kind, QObject* parent = nullptr);

    // Opens the pseudo-terminal; false with ErrorString() on failure.
    bool Start();
    QString PortName() const { return FLink.SlavePath(); }
    QString ErrorString() const { return FLink.ErrorString(); }
    bool CreateLink(const QString& path) { return FLink.CreateLink(path); }

    TInstrumentSimulator& Simulator() { return FSimulator; }
    TSimFaults Faults;
    int RequestCount() const { return FRequests; }

Q_SIGNALS:
    void RequestReceived(const QByteArray& line);

private:
    void OnLine(const QByteArray& line);
    // Whether a request reads (or, with `write`, writes) one of the registers `names`.
    bool Names(const QByteArray& line, const QStringList& names, bool write) const;
    void SendUnsolicited();

    TInstrumentSimulator FSimulator;
    TPtyLink FLink;
    int FRequests = 0;
    QTimer FStreamTimer; // runs only while the instrument sends on its own
};
