// The detector's spectrum scan as a state machine over the transaction queue: the scan program and the
// reference scan are started, the detector state is polled every second until the detector stops
// scanning, the 153 blocks of the scan buffer are read one after the other, then the same for the signal
// scan. Nothing waits: every step is taken when its item is reported.
//
//   Idle -> WaitingReference -> ReadingReference -> WaitingSignal -> ReadingSignal -> Idle (Finished)
//
// A scan is complete or it failed. A write, a state read or a block that brings no answer (a time-out, an
// exception answer, a request that never went out), a detector that still reports a scan after the wait
// limit, or a line that closed ends it at once as failed, with one message that names the step; nothing
// more is sent for it. The scan record keeps the previous scan until both lists of a new one are complete.
#pragma once

#include "comm/ComQueueItem.h"
#include "panels/core/K6040Data.h"

#include <QObject>
#include <QStringList>

#include <functional>
#include <vector>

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
    // Hands an item to the queue. The scan's own items carry the scan as their owner, so their reports
    // come back to Received() whoever queues them.
    using TSend = std::function<void(const TComQueueItemPtr&)>;

    static constexpr int PollInterval = 1000; // ms between two reads of u16_DetectorState
    // A detector that reports "scanning" for longer than this has not scanned as asked: the scan fails
    // rather than reading a buffer the detector may still be writing.
    static constexpr int MaxWaitMs = 180000;
    static constexpr int Scanning = 5; // u16_DetectorState while the detector scans

    TK6040ScanSequence(const TModbus& map, TK6040_Scan& data, TSend send, QObject* parent = nullptr);
    ~TK6040ScanSequence() override;

    // Starts a scan; false when one is running already. The record is left as it is until the new scan
    // is complete.
    bool Start();
    // Stops at once without a word: nothing more is queued, reports still to come are ignored.
    void Cancel();
    // The line closed or was lost under a running scan (`why`: "the line was closed"): it fails at once.
    void LineClosed(const QString& why);

    bool IsRunning() const { return FPhase != TScanPhase::Idle; }
    TScanPhase Phase() const { return FPhase; }
    // Whether the detector was last reported scanning (the wait goes on while it is).
    bool FScanStarted = false;
    // The reference scan is being read (false: the signal scan).
    bool FIsRefData = false;
    QTimer* const ScanTimer;
    // Milliseconds on a steady clock; the wait limit is measured with it.
    std::function<qint64()> Clock;

    // Whether `item` is one of the running scan's own, not yet reported.
    bool Owns(const TComQueueItem& item) const;
    // The report of an item; true when it was one of the scan's own, which the scan then took into
    // account.
    bool Received(const TComQueueItemPtr& item);

Q_SIGNALS:
    void PhaseChanged(TScanPhase phase);
    // Both lists are complete and in the record.
    void Finished();
    // The scan ended without a complete result; the record holds the previous scan. `message` says which
    // step failed and why, in one sentence for the user.
    void Failed(const QString& message);

private:
    struct TWrite
    {
        TComQueueItemPtr Item;
        QString Step; // "while starting the reference scan"
    };

    void ScanTimerTimer();
    void StartWait(TScanPhase phase, const QString& startCommand, const QString& step);
    void EndWait();
    void ReadBlock(int block);
    void BlockReceived(const TComQueueItem& item);
    void SetPhase(TScanPhase phase);
    // The scan's own item, reported back here.
    void SendOwn(const TComQueueItemPtr& item);
    bool SendWrite(const QString& field, const QString& data, const QString& step);
    void SendRead(const QString& field);
    void Stop();
    void Fail(const QString& message);
    void StepFailed(const QString& step, const TComQueueItem& item);
    QString ScanName() const;

    const TModbus& FMap;
    TK6040_Scan& FData;
    TSend FSend;
    TScanPhase FPhase = TScanPhase::Idle;
    std::vector<TWrite> FWrites; // writes sent and not yet reported
    TComBatchPtr FBatch;         // of the writes that start a scan
    TComQueueItemPtr FStatePoll; // the state read on the line, if any
    TComQueueItemPtr FBlockItem; // the block read on the line, if any
    int FBlock = 0;
    qint64 FWaitStart = 0;
    // The lists of the scan running; they go into the record when both are complete.
    QStringList FRefData;
    QStringList FSignalData;
};
