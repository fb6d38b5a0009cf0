// One register transaction and the states shared by the engine and the panels.
#pragma once

#include "modbus/ModbusTypes.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

enum TComState : std::uint8_t
{
    csIdle = 0,
    csSending = 1,
    csWaitingForAnswer = 2,
    csTimeout = 3,
};

enum TUserState : std::uint8_t
{
    usNone = 0,
    usCustomer = 1, // "Standard Access"
    usService = 2,  // "Restricted Access"
    usOrvan = 3,    // "Protected Access"
};

// How a transaction ended, as it is reported back to its owner.
enum class TComOutcome : std::uint8_t
{
    Pending,   // queued or on the line, not yet reported
    Answered,  // RxBuffer holds the instrument's answer (possibly an exception answer)
    TimedOut,  // sent, but no answer came within the time-out
    NotSent,   // never written to the line: the port was closed or lost before its turn
    Abandoned, // written, but the port closed before its answer or time-out: nothing is known of it
    Cancelled, // never written: an earlier write of its batch failed, so the writes after it stayed back
};

class TComQueueItem;
using TComQueueItemPtr = std::shared_ptr<TComQueueItem>;

// The engine's two event slots: called with the item just before it is written, and once when it is
// reported back (Outcome tells how it ended).
using TComItemEvent = std::function<void(const TComQueueItemPtr&)>;

// Who queued an item. Its report goes there and nowhere else, whatever window is in front; once the guard
// object is gone (a window that closed) the report is dropped.
struct TComItemOwner
{
    QPointer<QObject> Guard;
    TComItemEvent Handler;

    bool Reaches() const { return Handler && !Guard.isNull(); }
};

// The items one command queues together (a group's "Write", a plan). When one of its writes is refused or
// goes unanswered, the writes queued after it are not sent: half a group written is not made worse.
struct TComBatch
{
    bool Stopped = false;
    int Writes = 0;    // writes queued with the batch
    int Confirmed = 0; // of those, answered with their echo
    bool Told = false; // the user has heard why it stopped
};
using TComBatchPtr = std::shared_ptr<TComBatch>;

class TComQueueItem
{
public:
    TComQueueItem(const QString& AField, const QString& ADescription)
        : Field(AField), Description(ADescription)
    {
    }

    QString Field;
    QString Description;
    TModBusAccess Access = mbaRead;
    bool Is32Bit = false;
    bool IsTimeout = false; // set exactly when Outcome is TimedOut
    QString TxBuffer;       // request from ":" through the check field, without line end
    QString RxBuffer;       // answer without ":" and carriage return
    TComOutcome Outcome = TComOutcome::Pending;
    TComItemOwner Owner;
    TComBatchPtr Batch; // null: the item stands alone

    bool IsAnswered() const { return Outcome == TComOutcome::Answered; }
    bool IsNotSent() const { return Outcome == TComOutcome::NotSent; }
    // Answered or timed out: an answer is what came back (empty after a time-out). Items that were not
    // sent or whose line closed under them carry no news of the instrument and change nothing shown.
    bool HasReply() const { return Outcome == TComOutcome::Answered || Outcome == TComOutcome::TimedOut; }
    // Answered with an exception: the instrument refused the request.
    bool IsRefused() const;
    // A write the instrument confirmed with its echo.
    bool IsConfirmedWrite() const { return Access == mbaWrite && IsAnswered() && !IsRefused(); }
    // Why the item brought no value, in words for a message or a tooltip ("no answer", "refused with
    // exception 02 (illegal data address)", "not sent: the line was closed"); empty for a good answer.
    QString FailureText() const;
};
