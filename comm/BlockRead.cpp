/*
 * Reads many registers with as few requests as possible. PlanBlockReads sorts the targets by kind
 * and address and merges neighbours into blocks, but only where every register in between is held
 * by the map or by a target. TBlockReader::Start sends each block, or a single read, through the
 * send callback. The owner callback of each request then does one of three things: it splits the
 * answer into per-target results, reads a refused block again one target at a time, or marks every
 * target of the block with the failure. FPending counts open requests plus one held by Start
 * itself, so Finished is emitted once, after the last report.
 */
#include "comm/BlockRead.h"

#include "comm/RegisterTransaction.h"
#include "modbus/Modbus.h"
#include "util/StrUtils.h"

#include <QTimer>

#include <algorithm>
#include <array>

namespace {

// Register addresses run from 0 to 65535.
constexpr int AddressSpace = 0x10000;

// Answer layout: slave (2), function (2), byte count (2), then 4 digits per register.
constexpr int DataStart = 6;

TModbusFunction ReadFunction(TModBusRegisterType kind)
{
    return kind == mbrtInput ? TModbusFunction::ReadInputRegisters : TModbusFunction::ReadHoldingRegisters;
}

QString KindWord(TModBusRegisterType kind)
{
    return kind == mbrtInput ? QStringLiteral("input") : QStringLiteral("holding");
}

// Which addresses of each kind some register holds.
class TCoverage
{
public:
    void Add(TModBusRegisterType kind, int address, int count)
    {
        auto& held = FHeld[kind == mbrtInput ? 0 : 1];
        // A count below 1 still marks its own address, and the range is clipped to the address
        // space. For example, address 65534 with count 4 marks only 65534 and 65535.
        for (int a = std::max(0, address); a < std::min(AddressSpace, address + std::max(1, count)); ++a)
            held[std::size_t(a)] = true;
    }
    // Whether every address from `first` up to `end` (not included) is held.
    bool Holds(TModBusRegisterType kind, int first, int end) const
    {
        const auto& held = FHeld[kind == mbrtInput ? 0 : 1];
        for (int a = first; a < end; ++a) {
            if (a < 0 || a >= AddressSpace || !held[std::size_t(a)])
                return false;
        }
        return true;
    }

private:
    // Index 0 holds input registers. Every other kind shares index 1.
    std::array<std::vector<bool>, 2> FHeld{std::vector<bool>(AddressSpace), std::vector<bool>(AddressSpace)};
};

} // namespace

std::optional<TReadTarget> RegisterReadTarget(const TModbus& map, const QString& name)
{
    const TModBusRegister* row = map.SelectField(name);
    if (!row)
        return std::nullopt;
    // FLength is halved, with at least 1: a length of 4 gives 2 registers, and 0 or 1 gives 1.
    const int count = std::max(1, int(row->FLength) / 2);
    if (count > MaxReadRegisters)
        return std::nullopt;
    TReadTarget target;
    target.Name = name;
    target.Description = row->FDescription;
    target.Kind = row->FType;
    target.Address = row->FAddress;
    target.Count = count;
    target.Is32Bit = row->FData == mbdt32Bit;
    return target;
}

std::vector<TReadBlock> PlanBlockReads(const TModbus& map, const std::vector<TReadTarget>& targets,
                                       int maxRegisters)
{
    TCoverage coverage;
    // The map's rows make gaps between targets readable, so a block can span registers that are
    // not being asked for.
    for (const TModBusRegister& row : map.Registers())
        coverage.Add(row.FType, row.FAddress, int(row.FLength) / 2);
    for (const TReadTarget& target : targets)
        coverage.Add(target.Kind, target.Address, target.Count);

    std::vector<int> order(targets.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = int(i);
    // The sort is stable, so targets of equal kind and address keep their input order. They then
    // share a block, since the range between them is empty.
    std::stable_sort(order.begin(), order.end(), [&targets](int a, int b) {
        const TReadTarget& x = targets[std::size_t(a)];
        const TReadTarget& y = targets[std::size_t(b)];
        if (x.Kind != y.Kind)
            return x.Kind < y.Kind;
        return x.Address < y.Address;
    });

    std::vector<TReadBlock> blocks;
    for (int index : order) {
        const TReadTarget& target = targets[std::size_t(index)];
        const int targetEnd = target.Address + target.Count;
        if (!blocks.empty()) {
            TReadBlock& block = blocks.back();
            const int blockEnd = block.Address + block.Count;
            const int end = std::max(blockEnd, targetEnd);
            // For example, a block at 100 with count 2 and a target at 105 with count 1: the span
            // is 6, which is within the limit, and 102–104 must be held. The block then becomes
            // 100 with count 6. An overlapping target checks an empty range, which counts as held.
            if (block.Kind == target.Kind && end - block.Address <= maxRegisters &&
                coverage.Holds(target.Kind, blockEnd, target.Address)) {
                block.Count = end - block.Address;
                block.Targets.push_back(index);
                continue;
            }
        }
        blocks.push_back({target.Kind, target.Address, target.Count, {index}});
    }
    return blocks;
}

QString BlockReadFrame(const QString& slaveAddress, const TReadBlock& block)
{
    return BuildReadFrame(slaveAddress, ReadFunction(block.Kind), block.Address, block.Count);
}

QString TargetReadFrame(const QString& slaveAddress, const TReadTarget& target)
{
    return BuildReadFrame(slaveAddress, ReadFunction(target.Kind), target.Address, target.Count);
}

TModBusTokens SplitBlockAnswer(const QString& blockAnswer, const TReadBlock& block, const TReadTarget& target)
{
    const QString digits =
        blockAnswer.mid(DataStart + 4 * (target.Address - block.Address), 4 * target.Count);
    // The answer a read of the target alone would have brought; its check field plays no part.
    const QString single = blockAnswer.left(4) + Dec2Hex(2 * target.Count, 2) + digits + blockAnswer.right(2);
    return ReadTokenize(single, ttRx, target.Is32Bit);
}

TBlockReader::TBlockReader(const TModbus& map, TSend send, QObject* parent)
    : QObject(parent), FMap(map), FSend(std::move(send))
{
}

void TBlockReader::Start(std::vector<TReadTarget> targets)
{
    FTargets = std::move(targets);
    FResults.assign(FTargets.size(), TReadResult{});
    FFallbacks.clear();
    FPending = 0;
    FSettled = 0;
    FRequests = 0;
    FBlockRequests = 0;
    // Counted before anything is sent: a report that comes at once must not end the read early.
    ++FPending;
    if (SingleReads) {
        for (std::size_t i = 0; i < FTargets.size(); ++i)
            SendSingle(int(i));
    } else {
        for (const TReadBlock& block : PlanBlockReads(FMap, FTargets)) {
            const TReadTarget& first = FTargets[std::size_t(block.Targets.front())];
            // A block that covers exactly one target is sent as that target's own read, which
            // keeps its name and its 32-bit flag.
            if (block.Targets.size() == 1 && first.Address == block.Address && first.Count == block.Count) {
                SendSingle(block.Targets.front());
                continue;
            }
            const QString firstName = first.Name;
            const QString lastName = FTargets[std::size_t(block.Targets.back())].Name;
            TComQueueItemPtr item = MakeAddressedTransaction(
                QStringLiteral("Block %1-%2").arg(block.Address).arg(block.Address + block.Count - 1),
                QStringLiteral("%1 to %2").arg(firstName, lastName),
                BlockReadFrame(FMap.SlaveAddress(), block), mbaRead);
            // The block is captured by value, so the callback does not depend on the plan, which
            // is discarded when Start returns.
            item->Owner = {
                this, [this, block](const TComQueueItemPtr& reported) { BlockReported(reported, block); }};
            ++FBlockRequests;
            Send(item);
        }
    }
    // Only the extra count is left, so no request was queued.
    if (FPending == 1) {
        // Nothing went out: the end is told from the event loop, as it would be after a read.
        QTimer::singleShot(0, this, [this] { ItemDone(); });
        return;
    }
    // Releases the extra count. If every report already came back during Start, Finished is
    // emitted here.
    ItemDone();
}

void TBlockReader::Send(const TComQueueItemPtr& item)
{
    ++FPending;
    ++FRequests;
    FSend(item);
}

void TBlockReader::SendSingle(int target)
{
    const TReadTarget& read = FTargets[std::size_t(target)];
    TComQueueItemPtr item = MakeAddressedTransaction(read.Name, read.Description,
                                                     TargetReadFrame(FMap.SlaveAddress(), read), mbaRead);
    item->Is32Bit = read.Is32Bit;
    item->Owner = {this,
                   [this, target](const TComQueueItemPtr& reported) { SingleReported(reported, target); }};
    Send(item);
}

void TBlockReader::BlockReported(const TComQueueItemPtr& item, const TReadBlock& block)
{
    if (item->IsAnswered() && !item->IsRefused()) {
        for (int target : block.Targets) {
            const TModBusTokens tokens =
                SplitBlockAnswer(item->RxBuffer, block, FTargets[std::size_t(target)]);
            Settle(target, {tokens.Data, tokens.DataAsString, {}});
        }
    } else if (item->IsRefused()) {
        FFallbacks << QStringLiteral(
                          "%1 registers %2 to %3 (%4 to %5): the block read was refused (%6); read "
                          "one by one")
                          .arg(KindWord(block.Kind))
                          .arg(block.Address)
                          .arg(block.Address + block.Count - 1)
                          .arg(FTargets[std::size_t(block.Targets.front())].Name,
                               FTargets[std::size_t(block.Targets.back())].Name,
                               ExceptionText(ExceptionCodeOf(item->RxBuffer)));
        for (int target : block.Targets)
            SendSingle(target);
    } else {
        // Every target of the block gets the request's failure text.
        for (int target : block.Targets)
            Settle(target, {{}, {}, item->FailureText()});
    }
    ItemDone();
}

void TBlockReader::SingleReported(const TComQueueItemPtr& item, int target)
{
    if (item->IsAnswered() && !item->IsRefused()) {
        const TModBusTokens tokens = ReadTokenize(item->RxBuffer, ttRx, item->Is32Bit);
        Settle(target, {tokens.Data, tokens.DataAsString, {}});
    } else {
        Settle(target, {{}, {}, item->FailureText()});
    }
    ItemDone();
}

void TBlockReader::Settle(int target, TReadResult result)
{
    FResults[std::size_t(target)] = std::move(result);
    ++FSettled;
    // Progress counts settled targets, not requests. A block therefore advances it by several
    // targets at once.
    Q_EMIT Progress(FSettled, int(FTargets.size()));
}

void TBlockReader::ItemDone()
{
    // Finished is emitted once, when the last open request, or the extra count from Start, is
    // released.
    if (--FPending == 0)
        Q_EMIT Finished();
}
