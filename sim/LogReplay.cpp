/*
 * Plays a recording back as the instrument. Each request text is looked up, and the recorded
 * answer and unasked frames go onto one queue ordered by due time. Receive picks the next unplayed
 * exchange for the text, Play schedules its frames, and SendDue sends what is due and rearms the
 * one-shot timer. Every new request first flushes whatever is still queued. Summary derives the
 * unused count from the play positions and the queue.
 */
#include "sim/LogReplay.h"

TLogReplay::TLogReplay(TLogRecording recording, TReplayTiming timing, QObject* parent)
    : QObject(parent), FRecording(std::move(recording)), FTiming(timing), FLink(this)
{
    // Indices of one request text are kept in recorded order, so repeated requests walk through
    // the session's answers one by one.
    for (int index = 0; index < FRecording.Exchanges.size(); ++index)
        FExchangesOf[FRecording.Exchanges[index].Request].append(index);
    FClock.start();
    FSendTimer.setSingleShot(true);
    // A coarse timer may fire up to 5 % early: a recorded delay is a lower bound.
    FSendTimer.setTimerType(Qt::PreciseTimer);
    connect(&FSendTimer, &QTimer::timeout, this, &TLogReplay::SendDue);
    connect(&FLink, &TPtyLink::LineReceived, this, &TLogReplay::Receive);
}

bool TLogReplay::Start()
{
    return FLink.Open();
}

void TLogReplay::Receive(const QByteArray& request)
{
    // What the recorded instrument still had to say goes out before anything that followed it.
    SendAllPending();
    // Leading frames go out only once, at the first request. They are scheduled with no delay
    // ahead of that request's frames.
    if (!FLeadingSent) {
        FLeadingSent = true;
        for (const QByteArray& bytes : FRecording.Leading)
            Schedule({bytes, 0, false}, 0, true);
    }
    const auto known = FExchangesOf.constFind(request);
    if (known == FExchangesOf.constEnd()) {
        ++FCounts.NotInRecording;
        if (!FReported.contains(request)) {
            FReported.insert(request);
            Q_EMIT NotInRecording(request);
        }
        // The queue was just flushed, so this sends only the leading frames, if any, and stops the
        // timer.
        SendDue();
        return;
    }
    int& next = FNextOf[request];
    // next counts how many exchanges of this text were played. Example: two recorded exchanges and
    // a third request gives again = true, and the second exchange is played once more.
    const bool again = next >= known->size();
    if (again) {
        ++FCounts.Repeated;
        if (!FReported.contains(request)) {
            FReported.insert(request);
            Q_EMIT RecordingUsedUp(request);
        }
    }
    const int index = again ? known->last() : known->at(next++);
    Play(FRecording.Exchanges[index], again);
}

void TLogReplay::Play(const TReplayExchange& exchange, bool again)
{
    const bool recorded = FTiming == TReplayTiming::Recorded;
    // A repeat plays the answer only; the unasked frames are never sent twice.
    if (!again) {
        for (const TReplayFrame& frame : exchange.Unprompted) {
            if (frame.BeforeAnswer)
                Schedule(frame, recorded ? frame.OffsetMs : 0, true);
        }
    }
    if (exchange.Answer) {
        ++FCounts.Answered;
        Schedule(*exchange.Answer, recorded ? exchange.Answer->OffsetMs : 0, false);
    } else {
        ++FCounts.Silent;
    }
    // A frame after the answer, or after a time-out, keeps its distance from the request in both timings: a
    // late answer sent at once would be taken for the answer it missed.
    if (!again) {
        for (const TReplayFrame& frame : exchange.Unprompted) {
            if (!frame.BeforeAnswer)
                Schedule(frame, frame.OffsetMs, true);
        }
    }
    SendDue();
}

void TLogReplay::Schedule(const TReplayFrame& frame, qint64 delayMs, bool unprompted)
{
    const TPending pending{FClock.elapsed() + delayMs, frame.Bytes, unprompted};
    auto at = FPending.end();
    // Walks back past strictly later due times only, so equal due times keep their scheduling
    // order. In AtOnce timing this sends before-answer frames ahead of the answer.
    while (at != FPending.begin() && std::prev(at)->DueMs > pending.DueMs)
        --at;
    FPending.insert(at, pending);
}

void TLogReplay::SendDue()
{
    const qint64 now = FClock.elapsed();
    while (!FPending.empty() && FPending.front().DueMs <= now) {
        const TPending pending = FPending.front();
        FPending.pop_front();
        Send(pending);
    }
    if (FPending.empty())
        FSendTimer.stop();
    else
        FSendTimer.start(int(qMax<qint64>(0, FPending.front().DueMs - now)));
}

void TLogReplay::SendAllPending()
{
    FSendTimer.stop();
    while (!FPending.empty()) {
        const TPending pending = FPending.front();
        FPending.pop_front();
        Send(pending);
    }
}

void TLogReplay::Send(const TPending& pending)
{
    if (pending.Unprompted)
        ++FCounts.UnpromptedSent;
    FLink.Write(pending.Bytes);
    Q_EMIT Sent(pending.Bytes);
}

TReplaySummary TLogReplay::Summary() const
{
    TReplaySummary summary = FCounts;
    // Unused means stray recorded answers, everything still queued, the leading frames if no
    // request came, and every frame of an exchange not yet played.
    int unused = FRecording.AnswersWithoutRequest + int(FPending.size());
    if (!FLeadingSent)
        unused += int(FRecording.Leading.size());
    for (auto it = FExchangesOf.constBegin(); it != FExchangesOf.constEnd(); ++it) {
        const int played = qMin(FNextOf.value(it.key()), int(it->size()));
        for (int position = played; position < it->size(); ++position) {
            const TReplayExchange& exchange = FRecording.Exchanges[it->at(position)];
            unused += (exchange.Answer ? 1 : 0) + int(exchange.Unprompted.size());
        }
    }
    summary.AnswersUnused = unused;
    return summary;
}
