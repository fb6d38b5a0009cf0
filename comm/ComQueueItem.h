// One register transaction and the states shared by the engine and the panels.
#pragma once

#include "modbus/ModbusTypes.h"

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
};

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

    bool IsAnswered() const { return Outcome == TComOutcome::Answered; }
    bool IsNotSent() const { return Outcome == TComOutcome::NotSent; }
    // Answered or timed out: an answer is what came back (empty after a time-out). Items that were not
    // sent or whose line closed under them carry no news of the instrument and change nothing shown.
    bool HasReply() const { return Outcome == TComOutcome::Answered || Outcome == TComOutcome::TimedOut; }
};

// Items are shared: the queue, the engine's current item and the panel's last item may all hold one.
using TComQueueItemPtr = std::shared_ptr<TComQueueItem>;

// The engine's two event slots: called with the item just before it is written, and once when it is
// reported back (Outcome tells how it ended).
using TComItemEvent = std::function<void(const TComQueueItemPtr&)>;
