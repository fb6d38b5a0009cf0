// Reading many registers quickly. Adjacent registers of one kind go out as one block read (at most 125
// registers, never across an address that no register of the map holds), and each answer is split back
// into the values the registers would have given read one by one. A block the instrument refuses (an
// exception answer) is read again one register at a time; the reader says which.
#pragma once

#include "comm/ComQueueItem.h"
#include "modbus/ModbusCodec.h"

#include <QObject>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

class TModbus;

// One value to read: a register row of the map, or a run of registers the panels read by address (a
// gradient step).
struct TReadTarget
{
    QString Name; // the item's Field when it is read on its own
    QString Description;
    TModBusRegisterType Kind = mbrtHolding;
    int Address = 0;
    int Count = 1;        // registers
    bool Is32Bit = false; // a 32-bit value: its low word comes first on the line
};

// The target of a named register; nothing when the map has no such row or one read cannot carry it.
std::optional<TReadTarget> RegisterReadTarget(const TModbus& map, const QString& name);

struct TReadBlock
{
    TModBusRegisterType Kind = mbrtHolding;
    int Address = 0;
    int Count = 0;
    std::vector<int> Targets; // indices into the target list, in address order
};

// The blocks that read `targets`: targets of one kind whose registers follow each other, or lie apart
// only by registers the map holds, share a block while it stays within `maxRegisters`. Registers of the
// map's rows and of the targets themselves count as held.
std::vector<TReadBlock> PlanBlockReads(const TModbus& map, const std::vector<TReadTarget>& targets,
                                       int maxRegisters = MaxReadRegisters);

// The read request of a block or of one target, as the codec builds it by address.
QString BlockReadFrame(const QString& slaveAddress, const TReadBlock& block);
QString TargetReadFrame(const QString& slaveAddress, const TReadTarget& target);

// The tokens a single read of `target` would have given, cut out of the answer to `block` (as the engine
// keeps it: without ":", its length already checked).
TModBusTokens SplitBlockAnswer(const QString& blockAnswer, const TReadBlock& block,
                               const TReadTarget& target);

struct TReadResult
{
    QString Data; // as the codec gives it: 32-bit values most significant word first
    QString DataAsString;
    QString Failure; // why there is no value, in words; empty when it was read

    bool Ok() const { return Failure.isEmpty(); }
};

class TBlockReader : public QObject
{
    Q_OBJECT
public:
    using TSend = std::function<void(const TComQueueItemPtr&)>;

    TBlockReader(const TModbus& map, TSend send, QObject* parent = nullptr);

    // One read per target, as the panels read them.
    bool SingleReads = false;

    // Queues the reads; Finished comes once every target has a value or a failure (also when there is
    // nothing to read, from the event loop).
    void Start(std::vector<TReadTarget> targets);
    bool Running() const { return FPending > 0; }

    const std::vector<TReadTarget>& Targets() const { return FTargets; }
    const std::vector<TReadResult>& Results() const { return FResults; }
    // Requests queued so far, block and single reads together.
    int Requests() const { return FRequests; }
    int BlockRequests() const { return FBlockRequests; }
    // One line per refused block: "registers 200 to 220 (u16_Acc_Motor_X to u16_StepMode_Motor_SyringeValve)
    // refused with exception 02 (illegal data address); read one by one".
    const QStringList& Fallbacks() const { return FFallbacks; }

Q_SIGNALS:
    void Progress(int done, int total);
    void Finished();

private:
    void Send(const TComQueueItemPtr& item);
    void BlockReported(const TComQueueItemPtr& item, const TReadBlock& block);
    void SingleReported(const TComQueueItemPtr& item, int target);
    void SendSingle(int target);
    void Settle(int target, TReadResult result);
    void ItemDone();

    const TModbus& FMap;
    TSend FSend;
    std::vector<TReadTarget> FTargets;
    std::vector<TReadResult> FResults;
    QStringList FFallbacks;
    int FPending = 0;
    int FSettled = 0;
    int FRequests = 0;
    int FBlockRequests = 0;
};
