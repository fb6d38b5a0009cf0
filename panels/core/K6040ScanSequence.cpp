/*
 * Runs a two-pass spectrum scan: first the reference, then the signal. Start queues the program
 * select, program write, save and reference start as one batch. A timer then polls the detector's
 * state, one read at a time, until it stops reporting Scanning. Next the scan blocks are read one
 * after another as 32-bit values, and the signal scan repeats the wait and the reads. Only a
 * complete run copies both lists into the shared scan record and emits Finished. Any unconfirmed
 * write, empty state read, empty block, closed line or over-long wait stops everything through
 * Fail, leaving the record as it was.
 */
#include "panels/core/K6040ScanSequence.h"

#include "comm/RegisterTransaction.h"
#include "panels/core/K6040Values.h"
#include "util/StrUtils.h"

#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>

namespace {

const QString StateField = QStringLiteral("u16_DetectorState");
const QString StartField = QStringLiteral("CMD_Owner_StartScan");
// CMD_Owner_StartScan: 8001 scans the reference, 4001 the signal.
const QString ReferenceScan = QStringLiteral("8001");
const QString SignalScan = QStringLiteral("4001");

bool BroughtAValue(const TComQueueItem& item)
{
    return item.IsAnswered() && !item.IsRefused();
}

qint64 SteadyMs()
{
    // Started on the first call and shared by every sequence; a monotonic clock, so wall-clock
    // changes cannot end a wait.
    static const QElapsedTimer clock = [] {
        QElapsedTimer started;
        started.start();
        return started;
    }();
    return clock.elapsed();
}

} // namespace

TK6040ScanSequence::TK6040ScanSequence(const TModbus& map, TK6040_Scan& data, TSend send, QObject* parent)
    : QObject(parent), ScanTimer(new QTimer(this)), Clock(SteadyMs), FMap(map), FData(data),
      FSend(std::move(send))
{
    ScanTimer->setObjectName(QStringLiteral("ScanTimer"));
    ScanTimer->setInterval(PollInterval);
    connect(ScanTimer, &QTimer::timeout, this, &TK6040ScanSequence::ScanTimerTimer);
}

TK6040ScanSequence::~TK6040ScanSequence() = default;

bool TK6040ScanSequence::Start()
{
    // A second Start while a scan runs is refused and changes nothing.
    if (IsRunning())
        return false;
    FRefData.clear();
    FSignalData.clear();
    FWrites.clear();
    FStatePoll.reset();
    FBlockItem.reset();
    FScanStarted = true;
    FIsRefData = false;
    // The phase is set before the writes go out: a write refused at once fails the scan through
    // Stop, and SendWrite detects this through IsRunning.
    SetPhase(TScanPhase::WaitingReference);
    FWaitStart = Clock();
    // The timer runs from here, but no state read goes out until every write has been reported.
    ScanTimer->start();
    // One command: a write that fails keeps the ones after it back.
    FBatch = std::make_shared<TComBatch>();
    // The program covers 190 to 800 nm in steps of 1 nm.
    return SendWrite(QStringLiteral("CMD_User_ScanSelect"), QStringLiteral("0001"),
                     QStringLiteral("while selecting the scan program")) &&
           SendWrite(QStringLiteral("u64_ScanProgToModify"), K6040::ScanProgram(),
                     QStringLiteral("while writing the scan program")) &&
           SendWrite(QStringLiteral("CMD_User_ScanSave"), QStringLiteral("0001"),
                     QStringLiteral("while saving the scan program")) &&
           SendWrite(StartField, ReferenceScan, QStringLiteral("while starting the reference scan"));
}

void TK6040ScanSequence::Stop()
{
    // Stop also empties both point lists, so a scan that ends early leaves nothing half-filled.
    ScanTimer->stop();
    FWrites.clear();
    FStatePoll.reset();
    FBlockItem.reset();
    FScanStarted = false;
    FRefData.clear();
    FSignalData.clear();
    SetPhase(TScanPhase::Idle);
}

void TK6040ScanSequence::Cancel()
{
    Stop();
}

void TK6040ScanSequence::Fail(const QString& message)
{
    Stop();
    Q_EMIT Failed(message);
}

void TK6040ScanSequence::LineClosed(const QString& why)
{
    // A closed line outside a scan is ignored.
    if (IsRunning())
        Fail(QStringLiteral("The scan failed: %1.").arg(why));
}

void TK6040ScanSequence::StepFailed(const QString& step, const TComQueueItem& item)
{
    // An item with no failure text was answered, but not as asked.
    const QString why = item.FailureText();
    Fail(QStringLiteral("The scan failed %1 (%2).")
             .arg(step, why.isEmpty() ? QStringLiteral("the answer was not what was asked for") : why));
}

QString TK6040ScanSequence::ScanName() const
{
    // The name follows the phase, so a failure message says which pass failed.
    return FPhase == TScanPhase::WaitingReference || FPhase == TScanPhase::ReadingReference
               ? QStringLiteral("reference scan")
               : QStringLiteral("signal scan");
}

void TK6040ScanSequence::SetPhase(TScanPhase phase)
{
    // Setting the phase it already has emits nothing.
    if (FPhase == phase)
        return;
    FPhase = phase;
    Q_EMIT PhaseChanged(phase);
}

void TK6040ScanSequence::SendOwn(const TComQueueItemPtr& item)
{
    // The owner callback routes this item's report to Received whatever else the queue runs.
    item->Owner = {this, [this](const TComQueueItemPtr& reported) { Received(reported); }};
    FSend(item);
}

bool TK6040ScanSequence::SendWrite(const QString& field, const QString& data, const QString& step)
{
    const TRegisterTransaction write = MakeRegisterTransaction(FMap, mbaWrite, field, data);
    if (!write) {
        Fail(write.Refusal);
        return false;
    }
    write.Item->Batch = FBatch;
    FWrites.push_back({write.Item, step});
    SendOwn(write.Item);
    // The queue may have refused it already (a line closed under the handler): then the scan is over.
    return IsRunning();
}

void TK6040ScanSequence::SendRead(const QString& field)
{
    // Not owned, so its report never reaches Received. A field the map cannot build is skipped
    // without a failure.
    const TRegisterTransaction read = MakeRegisterTransaction(FMap, mbaRead, field);
    if (read)
        FSend(read.Item);
}

void TK6040ScanSequence::ScanTimerTimer()
{
    // A tick outside a wait stops the timer and does nothing else.
    if (FPhase != TScanPhase::WaitingReference && FPhase != TScanPhase::WaitingSignal) {
        ScanTimer->stop();
        return;
    }
    // Measured from the start of the current wait, so each pass gets the full time. The message
    // gives whole seconds, because the division is an integer division.
    if (Clock() - FWaitStart > MaxWaitMs) {
        Fail(QStringLiteral("The scan failed: the detector still reports a scan after %1 s.")
                 .arg(MaxWaitMs / 1000));
        return;
    }
    // A slow line must not pile up state reads: the next one goes out once the last was reported, and the
    // first once the detector took the start, so that nothing is left queued when the start failed.
    if (FStatePoll || !FWrites.empty())
        return;
    const TRegisterTransaction read = MakeRegisterTransaction(FMap, mbaRead, StateField);
    if (!read) {
        Fail(read.Refusal);
        return;
    }
    FStatePoll = read.Item;
    SendOwn(read.Item);
}

bool TK6040ScanSequence::Owns(const TComQueueItem& item) const
{
    return &item == FStatePoll.get() || &item == FBlockItem.get() ||
           std::any_of(FWrites.begin(), FWrites.end(),
                       [&item](const TWrite& write) { return write.Item.get() == &item; });
}

bool TK6040ScanSequence::Received(const TComQueueItemPtr& item)
{
    // Owns compares the item against the pending state read, the pending block read and the
    // pending writes by address.
    if (!item || !Owns(*item))
        return false;
    const auto write = std::find_if(FWrites.begin(), FWrites.end(),
                                    [&item](const TWrite& each) { return each.Item == item; });
    if (write != FWrites.end()) {
        const QString step = write->Step;
        // The write leaves the pending list before any failure, so Owns no longer matches it.
        FWrites.erase(write);
        // A start that was not confirmed leaves the buffer as it was: reading it would give an old scan.
        if (!item->IsConfirmedWrite())
            StepFailed(step, *item);
        return true;
    }
    if (item == FStatePoll) {
        FStatePoll.reset();
        const QString data =
            BroughtAValue(*item) ? ReadTokenize(item->RxBuffer, ttRx, false).Data : QString();
        if (data.isEmpty()) {
            StepFailed(QStringLiteral("while asking for the detector's state during the %1").arg(ScanName()),
                       *item);
            return true;
        }
        // Any value other than Scanning ends the wait, including a state reported before the
        // detector began.
        FScanStarted = Hex2Dec(data) == Scanning;
        if (!FScanStarted)
            EndWait();
        return true;
    }
    // After the writes and the state read, the only owned item left is the block read.
    FBlockItem.reset();
    BlockReceived(*item);
    return true;
}

void TK6040ScanSequence::EndWait()
{
    ScanTimer->stop();
    // The state read is cleared here, so a late answer to an old state read no longer matches Owns
    // and is not counted.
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

void TK6040ScanSequence::StartWait(TScanPhase phase, const QString& startCommand, const QString& step)
{
    // Each start command gets its own batch, so the reference batch does not hold the signal start
    // back.
    FBatch = std::make_shared<TComBatch>();
    FScanStarted = true;
    SetPhase(phase);
    FWaitStart = Clock();
    ScanTimer->start();
    // A failed start has already stopped the scan, so the result needs no check.
    SendWrite(StartField, startCommand, step);
}

void TK6040ScanSequence::ReadBlock(int block)
{
    FBlock = block;
    const TComQueueItemPtr read = MakeAddressedTransaction(K6040::ScanBlockField(block), QString(),
                                                           K6040::ScanBlockRequest(FMap, block), mbaRead);
    // Scan points are 32-bit values, 8 digits each.
    read->Is32Bit = true;
    FBlockItem = read;
    SendOwn(read);
}

void TK6040ScanSequence::BlockReceived(const TComQueueItem& item)
{
    const QStringList values =
        BroughtAValue(item) ? K6040::DecodeScanBlock(item.RxBuffer) : K6040::DecodeScanBlock(QString());
    if (values.first().isEmpty()) {
        StepFailed(QStringLiteral("while reading block %1 of %2 of the %3")
                       .arg(FBlock + 1)
                       .arg(K6040::ScanBlocks)
                       .arg(ScanName()),
                   item);
        return;
    }
    (FIsRefData ? FRefData : FSignalData) << values;
    // Blocks are read strictly one at a time: the next goes out only after this one was reported.
    if (FBlock + 1 < K6040::ScanBlocks) {
        ReadBlock(FBlock + 1);
        return;
    }
    if (FPhase == TScanPhase::ReadingReference) {
        // After the last reference block the signal scan starts. Its blocks fill the signal list,
        // because EndWait clears FIsRefData.
        StartWait(TScanPhase::WaitingSignal, SignalScan, QStringLiteral("while starting the signal scan"));
        return;
    }
    // The record is written before Stop, because Stop clears both lists. Finished comes after
    // Stop, so its handlers see the scan as not running.
    FData.RefData = FRefData;
    FData.SignalData = FSignalData;
    Stop();
    Q_EMIT Finished();
}
