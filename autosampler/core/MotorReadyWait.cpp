/*
 * Runs the motor-ready wait on a repeating timer. Each tick queues one motor-state read through
 * the host's callback, and Decode() matches each answer against the read this wait queued. The
 * first all-idle answer stops the timer, emits Ready and calls the callback once.
 */
#include "autosampler/core/MotorReadyWait.h"

#include "autosampler/core/AutosamplerUnits.h"
#include "util/StrUtils.h"

#include <QTimer>

TMotorReadyWait::TMotorReadyWait(std::function<TComQueueItemPtr()> queueRead, QObject* parent)
    : QObject(parent), ReadyTimer(new QTimer(this)), FQueueRead(std::move(queueRead))
{
    ReadyTimer->setObjectName(QStringLiteral("ReadyTimer"));
    ReadyTimer->setInterval(Interval);
    connect(ReadyTimer, &QTimer::timeout, this, &TMotorReadyWait::ReadyTimerTimer);
}

void TMotorReadyWait::Start(std::function<void()> onReady)
{
    // Raising the wait number makes answers to reads queued before this start count for nothing in
    // Decode().
    ++FWait;
    FAxisReady = false;
    FOnReady = std::move(onReady);
    ReadyTimer->start();
}

void TMotorReadyWait::Cancel()
{
    ++FWait;
    FAxisReady = true;
    FAxisReadyAnswer = true;
    FOnReady = nullptr;
    ReadyTimer->stop();
}

bool TMotorReadyWait::IsWaiting() const
{
    return ReadyTimer->isActive();
}

void TMotorReadyWait::ReadyTimerTimer()
{
    // A slow line must not pile up motor-state reads: the next one waits for the last one's answer.
    if (FPendingRead && FPendingRead->Outcome == TComOutcome::Pending)
        return;
    FPendingRead = FQueueRead ? FQueueRead() : TComQueueItemPtr();
    FPendingReadWait = FWait;
}

void TMotorReadyWait::Decode(const TComQueueItem& item, const QString& data)
{
    if (&item != FPendingRead.get() || FPendingReadWait != FWait)
        return; // not a read of this wait
    FAxisReadyAnswer = true;
    if (Hex2Dec(data) != AllMotorsIdle)
        return;
    FAxisReady = true;
    if (!IsWaiting())
        return;
    ReadyTimer->stop();
    // The callback is moved out and cleared before it runs, so a callback that starts a new wait
    // keeps that wait's own callback.
    const std::function<void()> onReady = std::move(FOnReady);
    FOnReady = nullptr;
    Q_EMIT Ready();
    if (onReady)
        onReady();
}
