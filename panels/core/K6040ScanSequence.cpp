#include "panels/core/K6040ScanSequence.h"

#include "comm/RegisterTransaction.h"
#include "panels/core/K6040Values.h"
#include "util/StrUtils.h"

#include <QTimer>

namespace {

const QString StateField = QStringLiteral("u16_DetectorState");
const QString StartField = QStringLiteral("CMD_Owner_StartScan");
// CMD_Owner_StartScan: 8001 scans the reference, 4001 the signal.
const QString ReferenceScan = QStringLiteral("8001");
const QString SignalScan = QStringLiteral("4001");

bool BroughtAValue(const TComQueueItem& item)
{
    return item.IsAnswered() && !IsExceptionAnswer(item.RxBuffer);
}

} // namespace

TK6040ScanSequence::TK6040ScanSequence(const TModbus& map, TK6040_Scan& data, TSend send, QObject* parent)
    : QObject(parent), ScanTimer(new QTimer(this)), FMap(map), FData(data), FSend(std::move(send))
{
    ScanTimer->setObjectName(QStringLiteral("ScanTimer"));
    ScanTimer->setInterval(PollInterval);
    connect(ScanTimer, &QTimer::timeout, this, &TK6040ScanSequence::ScanTimerTimer);
}

TK6040ScanSequence::~TK6040ScanSequence() = default;

bool TK6040ScanSequence::Start()
{
    if (IsRunning())
        return false;
    FData.RefData.clear();
    FData.SignalData.clear();
    FStatePoll.reset();
    FBlockItem.reset();
    FScanStarted = true;
    FIsRefData = false;
    SetPhase(TScanPhase::WaitingReference);
    FWaiting.start();
    ScanTimer->start();
    // The program covers 190 to 800 nm in steps of 1 nm.
    if (!SendWrite(QStringLiteral("CMD_User_ScanSelect"), QStringLiteral("0001")) ||
        !SendWrite(QStringLiteral("u64_ScanProgToModify"), K6040::ScanProgram()) ||
        !SendWrite(QStringLiteral("CMD_User_ScanSave"), QStringLiteral("0001")) ||
        !SendWrite(StartField, ReferenceScan))
        return false;
    return true;
}

void TK6040ScanSequence::Cancel()
{
    ScanTimer->stop();
    FStatePoll.reset();
    FBlockItem.reset();
    FScanStarted = false;
    SetPhase(TScanPhase::Idle);
}

void TK6040ScanSequence::Abort(const QString& reason)
{
    Cancel();
    Q_EMIT Aborted(reason);
}

void TK6040ScanSequence::SetPhase(TScanPhase phase)
{
    if (FPhase == phase)
        return;
    FPhase = phase;
    Q_EMIT PhaseChanged(phase);
}

bool TK6040ScanSequence::SendWrite(const QString& field, const QString& data)
{
    const TRegisterTransaction write = MakeRegisterTransaction(FMap, mbaWrite, field, data);
    if (!write) {
        Abort(write.Refusal);
        return false;
    }
    FSend(write.Item);
    return true;
}

void TK6040ScanSequence::SendRead(const QString& field)
{
    const TRegisterTransaction read = MakeRegisterTransaction(FMap, mbaRead, field);
    if (read)
        FSend(read.Item);
}

void TK6040ScanSequence::ScanTimerTimer()
{
    if (FPhase != TScanPhase::WaitingReference && FPhase != TScanPhase::WaitingSignal) {
        ScanTimer->stop();
        return;
    }
    if (FWaiting.elapsed() > MaxWaitMs) {
        FScanStarted = false;
        EndWait();
        return;
    }
    // A slow line must not pile up state reads: the next one goes out once the last was reported.
    if (FStatePoll)
        return;
    const TRegisterTransaction read = MakeRegisterTransaction(FMap, mbaRead, StateField);
    if (!read) {
        Abort(read.Refusal);
        return;
    }
    FStatePoll = read.Item;
    FSend(read.Item);
}

bool TK6040ScanSequence::Received(const TComQueueItemPtr& item)
{
    if (!item)
        return false;
    if (item == FStatePoll) {
        FStatePoll.reset();
        if (!item->HasReply()) {
            Abort(QStringLiteral("The scan was stopped: the line closed while the detector state was read."));
            return true;
        }
        // A time-out or an exception answer reads as 0, so it ends the wait.
        const int state = BroughtAValue(*item) ? Hex2Dec(ReadTokenize(item->RxBuffer, ttRx, false).Data) : 0;
        FScanStarted = state == Scanning;
        if (!FScanStarted)
            EndWait();
        return true;
    }
    if (item == FBlockItem) {
        FBlockItem.reset();
        if (!item->HasReply()) {
            Abort(QStringLiteral("The scan was stopped: the line closed while the scan buffer was read."));
            return true;
        }
        BlockReceived(*item);
        return true;
    }
    return false;
}

void TK6040ScanSequence::EndWait()
{
    ScanTimer->stop();
    FStatePoll.reset(); // a state read still queued now says nothing any more
    if (FPhase == TScanPhase::WaitingReference) {
        FIsRefData = true;
        SetPhase(TScanPhase::ReadingReference);
        ReadBlock(0);
    } else if (FPhase == TScanPhase::WaitingSignal) {
        FIsRefData = false;
        SetPhase(TScanPhase::ReadingSignal);
        // Its answer shows the integration time the signal was scanned with.
        SendRead(QStringLiteral("u16_Integration_Time"));
        ReadBlock(0);
    }
}

void TK6040ScanSequence::StartWait(TScanPhase phase, const QString& startCommand)
{
    FScanStarted = true;
    SetPhase(phase);
    FWaiting.start();
    ScanTimer->start();
    SendWrite(StartField, startCommand);
}

void TK6040ScanSequence::ReadBlock(int block)
{
    if (block == 0)
        FSilentBlocks = 0;
    FBlock = block;
    FBlockItem = MakeAddressedTransaction(K6040::ScanBlockField(block), QString(),
                                          K6040::ScanBlockRequest(FMap, block), mbaRead);
    FBlockItem->Is32Bit = true;
    FSend(FBlockItem);
}

void TK6040ScanSequence::BlockReceived(const TComQueueItem& item)
{
    // A block without an answer keeps its four places, empty, so every value stays at its wavelength.
    const QStringList values =
        BroughtAValue(item) ? K6040::DecodeScanBlock(item.RxBuffer) : K6040::DecodeScanBlock(QString());
    QStringList& list = FIsRefData ? FData.RefData : FData.SignalData;
    list << values;
    FSilentBlocks = item.IsTimeout ? FSilentBlocks + 1 : 0;
    if (FSilentBlocks >= MaxSilentBlocks) {
        while (list.size() < K6040::ScanValues)
            list << QString();
        FBlock = K6040::ScanBlocks - 1;
    }
    if (FBlock + 1 < K6040::ScanBlocks) {
        ReadBlock(FBlock + 1);
        return;
    }
    if (FPhase == TScanPhase::ReadingReference) {
        StartWait(TScanPhase::WaitingSignal, SignalScan);
        return;
    }
    SetPhase(TScanPhase::Idle);
    Q_EMIT Finished();
}
