// The motor-ready test: waits until the controller reports all seven motors idle. Every tick of
// ReadyTimer (1000 ms) queues a read of u16_Status_Motor; the answer's decoder calls Decode(), and a value
// of exactly 127 (bits 0 to 6 set, no other bit) ends the wait. The first check comes one interval after
// the start, so a wait lasts about a second even when everything is idle.
//
// Event-driven, never a nested loop: Start() returns at once and the callback runs when the motors are
// idle. Cancel() ends a wait without calling it. A read that is still unanswered is not queued again.
//
// A wait takes only answers to the reads it queued itself: an answer to a read of a cancelled or earlier
// wait (a script stopped and run again, the panel's and a script's waits sharing this object) may say
// "idle" from before the new moves and must not end the new wait.
#pragma once

#include "comm/ComQueueItem.h"

#include <QObject>

#include <functional>

class QTimer;

class TMotorReadyWait : public QObject
{
    Q_OBJECT
public:
    static constexpr int Interval = 1000; // ms

    // `queueRead` queues a read of u16_Status_Motor and returns its item (null when nothing was queued).
    explicit TMotorReadyWait(std::function<TComQueueItemPtr()> queueRead, QObject* parent = nullptr);

    QTimer* const ReadyTimer;
    // Set when all motors were reported idle; cleared when a wait starts.
    bool FAxisReady = false;
    // Set by every answer to a motor-state read of the running wait.
    bool FAxisReadyAnswer = false;

    // Starts a wait (a running one is restarted); `onReady` runs once when the motors are idle.
    void Start(std::function<void()> onReady = {});
    // Ends a running wait without calling its callback, as a stopped script does.
    void Cancel();
    bool IsWaiting() const;

    // The decoder of u16_Status_Motor: `item` is the answered read, `data` its value.
    void Decode(const TComQueueItem& item, const QString& data);
    void ReadyTimerTimer();

Q_SIGNALS:
    void Ready();

private:
    std::function<TComQueueItemPtr()> FQueueRead;
    std::function<void()> FOnReady;
    TComQueueItemPtr FPendingRead;
    // Which wait queued FPendingRead; every Start() and Cancel() begins a new one.
    quint64 FWait = 0;
    quint64 FPendingReadWait = 0;
};
