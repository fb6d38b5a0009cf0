// The detector's spectrum scan as a state machine over the transaction queue: the scan program and the
// reference scan are started, the detector state is polled every second until the detector stops
// scanning, the 153 blocks of the scan buffer are read one after the other, then the same for the signal
// scan. Nothing waits: every step is taken when an answer (or its time-out) is reported.
//
//   Idle -> WaitingReference -> ReadingReference -> WaitingSignal -> ReadingSignal -> Idle (Finished)
//
// A time-out of a state read ends the wait as if the scan were done; a block that times out gives four
// empty values and the read goes on (up to MaxSilentBlocks in a row). An item that never went out (the
// line closed) ends the scan.
#pragma once

#include "comm/ComQueueItem.h"
#include "panels/core/K6040Data.h"

#include <QElapsedTimer>
#include <QObject>

#include <functional>

class QTimer;
class TModbus;

enum class TScanPhase : std::uint8_t
{
    Idle,
    WaitingReference,
    ReadingReference,
    WaitingSignal,
    ReadingSignal,
};

class TK6040ScanSequence : public QObject
{
    Q_OBJECT
public:
    // Hands an item to the queue; its report comes back through Received().
    using TSend = std::function<void(const TComQueueItemPtr&)>;

    static constexpr int PollInterval = 1000; // ms between two reads of u16_DetectorState
    // A detector that reports "scanning" for longer than this is taken as done: a stuck state must not
    // keep the scan (and its disabled button) waiting for ever.
    static constexpr int MaxWaitMs = 180000;
    static constexpr int Scanning = 5; // u16_DetectorState while the detector scans
    // After this many blocks in a row without an answer the detector is taken as gone: the rest of the
    // list is filled with empty values without asking, so a silent line ends the scan in seconds, not
    // after 153 time-outs per list.
    static constexpr int MaxSilentBlocks = 5;

    TK6040ScanSequence(const TModbus& map, TK6040_Scan& data, TSend send, QObject* parent = nullptr);
    ~TK6040ScanSequence() override;

    // Empties both lists and starts; false when a scan is running already.
    bool Start();
    // Stops at once: nothing more is queued, answers still to come are ignored.
    void Cancel();

    bool IsRunning() const { return FPhase != TScanPhase::Idle; }
    TScanPhase Phase() const { return FPhase; }
    // Whether the detector was last reported scanning (the wait goes on while it is).
    bool FScanStarted = false;
    // The reference scan is being read (false: the signal scan).
    bool FIsRefData = false;
    QTimer* const ScanTimer;

    // Every reported item goes through here; true when it was one of the scan's own (a state read or a
    // block), which the scan has then taken into account.
    bool Received(const TComQueueItemPtr& item);

Q_SIGNALS:
    void PhaseChanged(TScanPhase phase);
    // Both lists are complete.
    void Finished();
    // The line closed under the scan; the lists keep what was read.
    void Aborted(const QString& reason);

private:
    void ScanTimerTimer();
    void StartWait(TScanPhase phase, const QString& startCommand);
    void EndWait();
    void ReadBlock(int block);
    void BlockReceived(const TComQueueItem& item);
    void SetPhase(TScanPhase phase);
    bool SendWrite(const QString& field, const QString& data);
    void SendRead(const QString& field);
    void Abort(const QString& reason);

    const TModbus& FMap;
    TK6040_Scan& FData;
    TSend FSend;
    TScanPhase FPhase = TScanPhase::Idle;
    TComQueueItemPtr FStatePoll; // the state read on the line, if any
    TComQueueItemPtr FBlockItem; // the block read on the line, if any
    int FBlock = 0;
    int FSilentBlocks = 0;
    QElapsedTimer FWaiting;
};
