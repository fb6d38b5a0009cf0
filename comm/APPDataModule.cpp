/*
 * Sends register requests over one serial port, one at a time. COM_SendStr puts an item in a
 * queue, and each tick of the poll timer writes the front item and marks the line as waiting. The
 * request then ends in one of three ways: a matching packet from ComDataPacket1, the time-out
 * timer, or the port closing. Each end goes through ReportRx, which tells the item's owner first
 * and then the OnRxItem observer. After a time-out the guard timer holds the queue back until the
 * line goes quiet. Items queued while the port is closed, and everything left when the port
 * closes, are reported as not sent and produce a single LineNotice.
 */
#include "comm/APPDataModule.h"

#include "comm/CommTrace.h"
#include "modbus/ModbusCodec.h"
#include "util/StrUtils.h"

// Set by the constructor. The destructor clears it only while it still points at that instance, so
// a newer module is left in place.
TAPPDataModule* APPDataModule = nullptr;

namespace {

// Names outcomes for the debug trace. An enum value outside the list gives an empty name.
const char* OutcomeName(TComOutcome outcome)
{
    switch (outcome) {
    case TComOutcome::Pending:
        return "pending";
    case TComOutcome::Answered:
        return "answered";
    case TComOutcome::TimedOut:
        return "timed out";
    case TComOutcome::NotSent:
        return "not sent";
    case TComOutcome::Abandoned:
        return "abandoned";
    case TComOutcome::Cancelled:
        return "cancelled";
    }
    return "";
}

} // namespace

TAPPDataModule::TAPPDataModule(TTransportFactory transportFactory, QObject* parent)
    : QObject(parent), ComPort1(new TComPort(std::move(transportFactory), this)),
      ComDataPacket1(new TComDataPacket(this))
{
    APPDataModule = this;
    FClock.start();
    FSettingsNotes = ComPort1->LoadSettings();

    FComTimer.setInterval(PollInterval);
    FComTimer.setTimerType(Qt::PreciseTimer);
    connect(&FComTimer, &QTimer::timeout, this, &TAPPDataModule::OnTimer);
    FTimeoutTimer.setInterval(TimeoutInterval);
    FTimeoutTimer.setTimerType(Qt::PreciseTimer);
    FTimeoutTimer.setSingleShot(true);
    connect(&FTimeoutTimer, &QTimer::timeout, this, &TAPPDataModule::OnTimeoutTimer);
    FGuardTimer.setInterval(GuardInterval);
    FGuardTimer.setTimerType(Qt::PreciseTimer);
    FGuardTimer.setSingleShot(true);
    connect(&FGuardTimer, &QTimer::timeout, this, &TAPPDataModule::OnGuardTimer);
    // A zero-length single-shot timer fires on the next pass of the event loop. All refusals made
    // by one burst of calls are therefore reported together, after the callers have returned.
    FRefusedTimer.setSingleShot(true);
    FRefusedTimer.setInterval(0);
    connect(&FRefusedTimer, &QTimer::timeout, this, &TAPPDataModule::ReportRefused);

    // Received bytes go to the packet assembler. Each complete frame then reaches
    // ComDataPacket1Packet.
    connect(ComPort1, &TComPort::RxBytes, ComDataPacket1, &TComDataPacket::Feed);
    connect(ComDataPacket1, &TComDataPacket::Packet, this, &TAPPDataModule::ComDataPacket1Packet);
    connect(ComPort1, &TComPort::Error, this, &TAPPDataModule::ComError);
    connect(ComPort1, &TComPort::AfterOpen, this, [this] {
        // Discards any partial frame left over from before the port opened.
        ComDataPacket1->Reset();
        qCDebug(lcOrvanComm, "%6lld ms  open %s", Elapsed(), qPrintable(ComPort1->Port()));
        Q_EMIT StateChanged();
    });
    connect(ComPort1, &TComPort::AfterClose, this, &TAPPDataModule::OnPortClosed);
    connect(ComPort1, &TComPort::Lost, this, &TAPPDataModule::OnLineLost);
}

TAPPDataModule::~TAPPDataModule()
{
    // The observers are emptied first, so a report made while the module is torn down skips them.
    OnRxItem = nullptr;
    OnTxItem = nullptr;
    if (APPDataModule == this)
        APPDataModule = nullptr;
}

void TAPPDataModule::COM_SendStr(const TComQueueItemPtr& AComQueueItem)
{
    if (!AComQueueItem)
        return;
    // The item stays Pending until ReportRx gives it its final outcome.
    AComQueueItem->Outcome = TComOutcome::Pending;
    // Every write of a batch is counted when it is queued, including a write refused just below.
    if (AComQueueItem->Batch && AComQueueItem->Access == mbaWrite)
        ++AComQueueItem->Batch->Writes;
    // A refused item never enters FComQueue and never touches the line state.
    if (!ComPort1->Connected()) {
        FRefused.push_back(AComQueueItem);
        FRefusedTimer.start();
        return;
    }
    FComQueue.push_back(AComQueueItem);
    SchedulePoll();
    Q_EMIT StateChanged();
}

void TAPPDataModule::ReportRefused()
{
    // The list is swapped out first, so an item refused by a handler during these reports lands in
    // a fresh FRefused and is reported by the next timer pass.
    std::deque<TComQueueItemPtr> refused;
    refused.swap(FRefused);
    for (const TComQueueItemPtr& item : refused)
        ReportRx(item, TComOutcome::NotSent);
    TellNotSent(int(refused.size()), 0);
}

void TAPPDataModule::TellNotSent(int notSent, int abandoned)
{
    // A lost line is told even when nothing was waiting: the user did not close it.
    const bool lost = ComPort1->IsLost();
    // When the user closed the line and nothing was left waiting, there is nothing to tell.
    if (notSent == 0 && abandoned == 0 && !lost)
        return;
    QStringList what;
    // For example, notSent 3 and abandoned 1 give "3 requests were not sent; the request on the
    // line got no answer".
    if (notSent == 1)
        what << QStringLiteral("1 request was not sent");
    else if (notSent > 1)
        what << QStringLiteral("%1 requests were not sent").arg(notSent);
    if (abandoned > 0)
        what << QStringLiteral("the request on the line got no answer");
    const QString counts = what.join(QStringLiteral("; "));
    if (!lost) {
        Q_EMIT LineNotice(QStringLiteral("The line to %1 is closed: %2.").arg(ComPort1->Port(), counts));
        return;
    }
    // The reason is a sentence of its own ("The connection on /dev/ttyUSB0 was lost: ...").
    QString text = ComPort1->LastError();
    if (!counts.isEmpty())
        text += QLatin1Char(' ') + counts.left(1).toUpper() + counts.mid(1) + QLatin1Char('.');
    Q_EMIT LineNotice(text);
}

bool TAPPDataModule::IsCancelled(const TComQueueItem& item)
{
    // Only writes are cancelled. Reads of a stopped batch still go out.
    return item.Access == mbaWrite && item.Batch && item.Batch->Stopped;
}

void TAPPDataModule::SchedulePoll()
{
    // While a request waits for its answer, or the line settles after a time-out, nothing else goes out:
    // the answer, the time-out or the end of the guard time schedules the next poll.
    if (FLine == TLine::Idle && !FComTimer.isActive())
        FComTimer.start();
}

void TAPPDataModule::SetUserState(TUserState state)
{
    if (FUserState == state)
        return;
    FUserState = state;
    Q_EMIT StateChanged();
}

void TAPPDataModule::SetComState(TComState state)
{
    if (FComState == state)
        return;
    FComState = state;
    Q_EMIT StateChanged();
}

void TAPPDataModule::ReportRx(const TComQueueItemPtr& item, TComOutcome outcome)
{
    item->Outcome = outcome;
    item->IsTimeout = outcome == TComOutcome::TimedOut;
    qCDebug(lcOrvanComm, "%6lld ms  %s %s", Elapsed(), OutcomeName(outcome), qPrintable(item->Field));
    // A confirmed write raises Confirmed. A write that was answered without confirmation, or that
    // timed out, stops its batch. Not sent, cancelled and abandoned writes leave Stopped as it is.
    if (item->Access == mbaWrite && item->Batch) {
        // A write that was refused or went unanswered keeps the rest of its command back.
        if (item->IsConfirmedWrite())
            ++item->Batch->Confirmed;
        else if (outcome == TComOutcome::Answered || outcome == TComOutcome::TimedOut)
            item->Batch->Stopped = true;
    }
    // Copies, so a handler that replaces the slot or frees the item's owner does not destroy the
    // procedure while it runs.
    const TComItemOwner owner = item->Owner;
    if (owner.Reaches())
        owner.Handler(item);
    const TComItemEvent observer = OnRxItem;
    if (observer)
        observer(item);
}

void TAPPDataModule::ReportTx(const TComQueueItemPtr& item)
{
    const TComItemEvent handler = OnTxItem;
    if (handler)
        handler(item);
}

void TAPPDataModule::OnTimer()
{
    // The timer is stopped on every tick, so each tick sends at most one item. SchedulePoll starts
    // it again.
    FComTimer.stop();
    if (FLine != TLine::Idle)
        return;
    if (FComQueue.empty()) {
        SetComState(csIdle);
        return;
    }
    const TComQueueItemPtr item = FComQueue.front();
    FComQueue.pop_front();
    Q_EMIT StateChanged();

    if (item->TxBuffer.isEmpty() || IsCancelled(*item)) {
        // Nothing to send: a request that was never built, or a write whose command stopped before it.
        // It goes back unsent and the queue goes on.
        SchedulePoll();
        ReportRx(item, item->TxBuffer.isEmpty() ? TComOutcome::NotSent : TComOutcome::Cancelled);
        return;
    }

    // Observers see the transmission before the write, even when the write then fails.
    ReportTx(item);
    // The line ending is added only on the wire; TxBuffer is stored without it.
    if (!ComPort1->WriteStr(item->TxBuffer + QLatin1String("\r\n"))) {
        // A line that takes no more bytes is a lost line: the port closes, and with it the queue.
        const QString error = ComPort1->LastError();
        qCDebug(lcOrvanComm, "%6lld ms  write failed: %s", Elapsed(), qPrintable(error));
        // The item goes back to the front while FLine is still Idle. AbandonAll therefore counts
        // it as not sent instead of as abandoned.
        FComQueue.push_front(item);
        if (ComPort1->Connected())
            ComPort1->Lose(error);
        else
            OnPortClosed();
        return;
    }
    qCDebug(lcOrvanComm, "%6lld ms  tx %s  %s", Elapsed(), qPrintable(item->TxBuffer),
            qPrintable(item->Field));
    FCurrentComItem = item;
    // FLine is Waiting before the time-out starts. The state passes through csSending on its way
    // to csWaitingForAnswer, and each step emits StateChanged.
    FLine = TLine::Waiting;
    SetComState(csSending);
    FTimeoutTimer.start();
    SetComState(csWaitingForAnswer);
}

void TAPPDataModule::OnTimeoutTimer()
{
    if (FLine != TLine::Waiting || !FCurrentComItem)
        return;
    // The member is emptied before the report, so a handler that runs during the report never
    // finds an item on the line.
    const TComQueueItemPtr item = std::move(FCurrentComItem);
    FCurrentComItem.reset();
    FLine = TLine::Settling;
    // This start time caps the total guard time at MaxGuardInterval, even when packets keep
    // arriving.
    FSettlingSince = Elapsed();
    FGuardTimer.start(GuardInterval);
    SetComState(csTimeout);
    // Going through csTimeout before csIdle lets state listeners see the time-out.
    SetComState(csIdle);
    ReportRx(item, TComOutcome::TimedOut);
}

void TAPPDataModule::OnGuardTimer()
{
    // A fire left over after AbandonAll or after a packet, once the line is no longer settling, is
    // ignored.
    if (FLine != TLine::Settling)
        return;
    FLine = TLine::Idle;
    SchedulePoll();
}

void TAPPDataModule::ComDataPacket1Packet(const QString& packet)
{
    // The answer is compared with the request without its ":" characters.
    if (FLine == TLine::Waiting && FCurrentComItem &&
        AnswerMatchesRequest(DelChars(FCurrentComItem->TxBuffer, QLatin1Char(':')), packet)) {
        const TComQueueItemPtr item = std::move(FCurrentComItem);
        FCurrentComItem.reset();
        FTimeoutTimer.stop();
        FLine = TLine::Idle;
        item->RxBuffer = packet;
        qCDebug(lcOrvanComm, "%6lld ms  rx %s", Elapsed(), qPrintable(packet));
        // FLine is already Idle, so the poll timer starts directly.
        FComTimer.start();
        SetComState(csIdle);
        ReportRx(item, TComOutcome::Answered);
        return;
    }
    if (FLine == TLine::Settling) {
        // Still talking: the quiet period starts again, but a chattering line cannot hold the queue forever.
        const qint64 left = MaxGuardInterval - (Elapsed() - FSettlingSince);
        FGuardTimer.start(int(qBound<qint64>(0, left, qint64(GuardInterval))));
    }
    qCDebug(lcOrvanComm, "%6lld ms  rx unmatched %s", Elapsed(), qPrintable(packet));
    Q_EMIT UnmatchedPacket(packet);
}

void TAPPDataModule::OnPortClosed()
{
    ComDataPacket1->Reset();
    qCDebug(lcOrvanComm, "%6lld ms  closed", Elapsed());
    // A command still queued must never reach the instrument after a reconnect.
    AbandonAll(FLine == TLine::Waiting ? FCurrentComItem : TComQueueItemPtr());
    Q_EMIT StateChanged();
}

void TAPPDataModule::OnLineLost(const QString& reason)
{
    qCDebug(lcOrvanComm, "%6lld ms  lost: %s", Elapsed(), qPrintable(reason));
    Q_EMIT LineLost(reason);
}

void TAPPDataModule::AbandonAll(const TComQueueItemPtr& onLine)
{
    // All three timers stop, so no stale poll, time-out or guard end can fire after the queue is
    // emptied.
    FComTimer.stop();
    FTimeoutTimer.stop();
    FGuardTimer.stop();
    FLine = TLine::Idle;
    FCurrentComItem.reset();
    std::deque<TComQueueItemPtr> unsent;
    unsent.swap(FComQueue);
    SetComState(csIdle);
    Q_EMIT StateChanged();
    if (onLine)
        ReportRx(onLine, TComOutcome::Abandoned);
    int notSent = 0;
    for (const TComQueueItemPtr& item : unsent) {
        // Cancelled writes are reported, but they are left out of the not-sent count in the
        // notice.
        const bool cancelled = IsCancelled(*item);
        notSent += cancelled ? 0 : 1;
        ReportRx(item, cancelled ? TComOutcome::Cancelled : TComOutcome::NotSent);
    }
    TellNotSent(notSent, onLine ? 1 : 0);
}
