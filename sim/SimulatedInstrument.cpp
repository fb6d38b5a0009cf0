/*
 * Connects a pseudo-terminal link to an instrument simulator. Each received line is counted,
 * reported through RequestReceived, and then filtered by the public Faults settings. Those
 * settings can drop the line, answer it with an exception frame, or delay the simulator's answer
 * and put noise in front of it. Faults is read afresh on every request, so a change takes effect
 * at the next line. A timer, started whenever the simulator reports it is sending, forwards the
 * simulator's unsolicited frames and stops itself once sending ends.
 */
#include "sim/SimulatedInstrument.h"

#include "modbus/ModbusCodec.h"

#include <QTimer>

TSimulatedInstrument::TSimulatedInstrument(const QString& kind, QObject* parent)
    : QObject(parent), FSimulator(kind), FLink(this)
{
    connect(&FLink, &TPtyLink::LineReceived, this, &TSimulatedInstrument::OnLine);
    FStreamTimer.setInterval(TInstrumentModel::StreamTickMs);
    connect(&FStreamTimer, &QTimer::timeout, this, &TSimulatedInstrument::SendUnsolicited);
}

bool TSimulatedInstrument::Start()
{
    return FLink.Open();
}

void TSimulatedInstrument::OnLine(const QByteArray& line)
{
    // The request is counted before any fault check, so the every-n-th rules count dropped
    // requests too. For example, with DropEveryNth 3, requests 3, 6 and 9 go unanswered.
    ++FRequests;
    Q_EMIT RequestReceived(line);
    if (Faults.Silent || (Faults.DropEveryNth > 0 && FRequests % Faults.DropEveryNth == 0) ||
        Names(line, Faults.DropReads, false))
        return;
    std::optional<QByteArray> answer;
    if (Names(line, Faults.RefuseReads, false) || Names(line, Faults.RefuseWrites, true)) {
        const QByteArray frame = line.trimmed();
        // In the ASCII frame, characters 1-2 hold the slave address and characters 3-4 the
        // function code, both in hex.
        const int function = frame.mid(3, 2).toInt(nullptr, 16);
        // The refusal echoes the slave address and sends the function with ExceptionBit set. The
        // exception code is 03 for function 6 and above, which covers the write functions 06 and
        // 10 hex, and 02 for any lower function.
        const QString digits =
            QString::fromLatin1(frame.mid(1, 2)) +
            QStringLiteral("%1").arg(function | ExceptionBit, 2, 16, QLatin1Char('0')).toUpper() +
            QStringLiteral("%1").arg(function >= 6 ? 3 : 2, 2, 10, QLatin1Char('0'));
        answer = ':' + (digits + TInstrumentSimulator::Lrc(digits)).toLatin1() + "\r\n";
    } else {
        answer = FSimulator.Answer(line);
    }
    // This check runs after refused and answered requests alike, since any request handed to the
    // simulator may have switched it to sending on its own.
    if (FSimulator.IsSending() && !FStreamTimer.isActive())
        FStreamTimer.start();
    if (!answer)
        return;
    // A late answer replaces DelayMs rather than adding to it.
    int delay = Faults.DelayMs;
    if (Faults.LateEveryNth > 0 && FRequests % Faults.LateEveryNth == 0)
        delay = Faults.LateMs;
    const QByteArray bytes = Faults.Noise + *answer;
    if (delay <= 0)
        FLink.Write(bytes);
    else
        QTimer::singleShot(delay, this, [this, bytes] { FLink.Write(bytes); });
}

bool TSimulatedInstrument::Names(const QByteArray& line, const QStringList& names, bool write) const
{
    if (names.isEmpty())
        return false;
    const QByteArray frame = line.trimmed();
    // Nine characters is the shortest frame that holds ':' plus the slave address, the function
    // and a four-digit start address.
    if (frame.size() < 9 || !frame.startsWith(':'))
        return false;
    bool ok = false;
    const int function = frame.mid(3, 2).toInt(&ok, 16);
    const int address = frame.mid(5, 4).toInt(&ok, 16);
    // Only functions 06 and 10 hex count as writes; every other function code is treated as a
    // read.
    const bool isWrite = function == 0x06 || function == 0x10;
    if (!ok || isWrite != write)
        return false;
    for (const QString& name : names) {
        // A request built by address (a gradient step) is named by its first address.
        bool isAddress = false;
        // A name that parses as a decimal integer is compared with the request's start address,
        // whatever the function. For example, "40" matches a frame whose address field is 0028.
        const int named = name.toInt(&isAddress);
        if (isAddress) {
            if (named == address)
                return true;
            continue;
        }
        const TModBusRegister* row = FSimulator.Map().SelectField(name);
        if (!row || row->FAddress != address)
            continue;
        const bool input = row->FType == mbrtInput;
        // For a read, the function must match the register kind: 04 only for input registers, and
        // any other read function only for holding registers. A write needs only the address to
        // match.
        if (write || (function == 0x04) == input)
            return true;
    }
    return false;
}

void TSimulatedInstrument::SendUnsolicited()
{
    const QByteArray bytes = FSimulator.Unsolicited();
    // Silent also suppresses streamed frames, but the simulator still produces them, so its state
    // keeps advancing.
    if (!bytes.isEmpty() && !Faults.Silent)
        FLink.Write(bytes);
    // Once the timer stops here, it starts again only when OnLine sees the simulator sending after
    // a later request.
    if (!FSimulator.IsSending())
        FStreamTimer.stop();
}
