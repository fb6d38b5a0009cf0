#include "comm/APPDataModule.h"

#include "util/StrUtils.h"

TAPPDataModule* APPDataModule = nullptr;

TAPPDataModule::TAPPDataModule(TTransportFactory transportFactory, QObject* parent)
    : QObject(parent), ComPort1(new TComPort(std::move(transportFactory), this)),
      ComDataPacket1(new TComDataPacket(this))
{
    APPDataModule = this;
    FSettingsNotes = ComPort1->LoadSettings();

    FComTimer.setInterval(PollInterval);
    FComTimer.setTimerType(Qt::PreciseTimer);
    connect(&FComTimer, &QTimer::timeout, this, &TAPPDataModule::OnTimer);
    FTimeoutTimer.setInterval(TimeoutInterval);
    FTimeoutTimer.setTimerType(Qt::PreciseTimer);
    connect(&FTimeoutTimer, &QTimer::timeout, this, &TAPPDataModule::OnTimeoutTimer);

    connect(ComPort1, &TComPort::RxBytes, ComDataPacket1, &TComDataPacket::Feed);
    connect(ComDataPacket1, &TComDataPacket::Packet, this, &TAPPDataModule::ComDataPacket1Packet);
    connect(ComPort1, &TComPort::Error, this, &TAPPDataModule::ComError);
    connect(ComPort1, &TComPort::AfterOpen, this, [this] {
        ComDataPacket1->Reset();
        Q_EMIT StateChanged();
    });
    connect(ComPort1, &TComPort::AfterClose, this, &TAPPDataModule::OnPortClosed);
}

TAPPDataModule::~TAPPDataModule()
{
    OnRxItem = nullptr;
    OnTxItem = nullptr;
    if (APPDataModule == this)
        APPDataModule = nullptr;
}

void TAPPDataModule::COM_SendStr(const TComQueueItemPtr& AComQueueItem)
{
    if (!AComQueueItem)
        return;
    FComQueue.push_back(AComQueueItem);
    if (!FComTimer.isActive())
        FComTimer.start();
    Q_EMIT StateChanged();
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

void TAPPDataModule::ReportRx(const TComQueueItemPtr& item)
{
    // A copy, so a handler that replaces the slot does not destroy the procedure while it runs.
    const TComItemEvent handler = OnRxItem;
    if (handler)
        handler(item);
}

void TAPPDataModule::ReportTx(const TComQueueItemPtr& item)
{
    const TComItemEvent handler = OnTxItem;
    if (handler)
        handler(item);
}

void TAPPDataModule::OnTimer()
{
    FComTimer.stop();
    if (FComQueue.empty()) {
        SetComState(csIdle);
        return;
    }
    const TComQueueItemPtr item = FComQueue.front();
    FComQueue.pop_front();
    FCurrentComItem = item;
    FWaiting = false;
    Q_EMIT StateChanged();

    if (item->TxBuffer.isEmpty()) {
        // Nothing to send: a request the register model refused. Report it unanswered and go on.
        item->IsTimeout = true;
        FComTimer.start();
        ReportRx(item);
        return;
    }

    ReportTx(item);
    if (!ComPort1->WriteStr(item->TxBuffer + QLatin1String("\r\n"))) {
        // The queue is settled before the user is told: a message box may run its own event loop.
        const QString error = ComPort1->LastError();
        AbandonAll(item);
        Q_EMIT ComError(error);
        return;
    }
    SetComState(csSending);
    FWaiting = true;
    FTimeoutTimer.start();
    SetComState(csWaitingForAnswer);
}

void TAPPDataModule::OnTimeoutTimer()
{
    FTimeoutTimer.stop();
    if (!FWaiting || !FCurrentComItem)
        return;
    FWaiting = false;
    SetComState(csTimeout);
    if (!FComTimer.isActive())
        FComTimer.start();
    SetComState(csIdle);
    FCurrentComItem->IsTimeout = true;
    ReportRx(FCurrentComItem);
}

void TAPPDataModule::ComDataPacket1Packet(const QString& packet)
{
    const TComQueueItemPtr item = FCurrentComItem;
    if (!item || !AnswerMatchesRequest(DelChars(item->TxBuffer, QLatin1Char(':')), packet)) {
        Q_EMIT UnmatchedPacket(packet);
        return;
    }
    FTimeoutTimer.stop();
    FWaiting = false;
    item->RxBuffer = packet;
    if (!FComTimer.isActive())
        FComTimer.start();
    SetComState(csIdle);
    item->IsTimeout = false;
    ReportRx(item);
}

void TAPPDataModule::OnPortClosed()
{
    ComDataPacket1->Reset();
    // A command still queued must never reach the instrument after a reconnect.
    AbandonAll(FWaiting ? FCurrentComItem : TComQueueItemPtr());
    Q_EMIT StateChanged();
}

void TAPPDataModule::AbandonAll(const TComQueueItemPtr& first)
{
    FComTimer.stop();
    FTimeoutTimer.stop();
    FWaiting = false;
    FCurrentComItem.reset();
    std::deque<TComQueueItemPtr> abandoned;
    abandoned.swap(FComQueue);
    if (first)
        abandoned.push_front(first);
    SetComState(csIdle);
    Q_EMIT StateChanged();
    for (const TComQueueItemPtr& item : abandoned) {
        item->IsTimeout = true;
        ReportRx(item);
    }
}

bool AnswerMatchesRequest(const QString& request, const QString& packet)
{
    if (packet.size() < 6 || packet.left(2) != request.left(2))
        return false;
    const int requestFunction = Hex2Dec(request.mid(2, 2));
    const int answerFunction = Hex2Dec(packet.mid(2, 2));
    if (answerFunction == 0)
        return false;
    if (answerFunction == (requestFunction | 0x80))
        return true;
    if (answerFunction != requestFunction)
        return false;
    if (requestFunction == 0x03 || requestFunction == 0x04) {
        const int expectedBytes = 2 * Hex2Dec(request.mid(8, 4));
        // Two digits cannot carry a byte count above 255; such long reads are matched by function only.
        if (expectedBytes <= 0xFF)
            return Hex2Dec(packet.mid(4, 2)) == expectedBytes;
    }
    return true;
}
