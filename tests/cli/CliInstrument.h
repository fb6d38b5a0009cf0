// A simulated instrument on a pseudo-terminal inside the test's (or bench's) own process, so that it sees
// every request the command line sends and can fail the way a real instrument does: refuse reads longer
// than it takes, or fall silent after some writes. Its event loop must run while the command runs.
#pragma once

#include "modbus/ModbusCodec.h"
#include "sim/InstrumentSimulator.h"
#include "sim/PtyLink.h"
#include "util/StrUtils.h"

#include <QStringList>

class TCliInstrument
{
public:
    explicit TCliInstrument(const QString& kind) : FSimulator(kind)
    {
        QObject::connect(&FLink, &TPtyLink::LineReceived, &FLink,
                         [this](const QByteArray& line) { OnLine(QString::fromLatin1(line).trimmed()); });
    }

    bool Start() { return FLink.Open(); }
    QString Port() const { return FLink.SlavePath(); }
    TInstrumentSimulator& Simulator() { return FSimulator; }

    // Reads of more registers than this are refused with exception 02, as by a firmware that answers
    // only its own rows.
    int LongestRead = MaxReadRegisters;
    // Reads that start at these addresses are refused with exception 02.
    QList<int> RefuseReadsAt;
    // After this many write requests nothing more is answered; -1: never silent.
    int SilentAfterWrites = -1;
    // Writes to these addresses are refused with exception 03.
    QList<int> RefuseWritesAt;
    // Write requests seen so far.
    int WriteCount() const { return FWrites; }

    QStringList Requests;
    QStringList Writes() const
    {
        QStringList writes;
        for (const QString& request : Requests) {
            const int function = FunctionOf(request.mid(1));
            if (function == int(TModbusFunction::WriteSingleRegister) ||
                function == int(TModbusFunction::WriteMultipleRegisters))
                writes << request;
        }
        return writes;
    }
    int ReadRequests() const { return int(Requests.size() - Writes().size()); }

private:
    void OnLine(const QString& request)
    {
        Requests << request;
        const int function = FunctionOf(request.mid(1));
        const bool write = function == int(TModbusFunction::WriteSingleRegister) ||
                           function == int(TModbusFunction::WriteMultipleRegisters);
        if (write)
            ++FWrites;
        if (SilentAfterWrites >= 0 && FWrites > SilentAfterWrites)
            return;
        if (!write && (Hex2Dec(request.mid(9, 4)) > LongestRead ||
                       RefuseReadsAt.contains(Hex2Dec(request.mid(5, 4))))) {
            const QString answer =
                request.mid(1, 2) + Dec2Hex(function | ExceptionBit, 2) + QStringLiteral("02");
            FLink.Write(
                (QLatin1Char(':') + answer + TInstrumentSimulator::Lrc(answer) + QStringLiteral("\r\n"))
                    .toLatin1());
            return;
        }
        if (write && RefuseWritesAt.contains(Hex2Dec(request.mid(5, 4)))) {
            const QString answer =
                request.mid(1, 2) + Dec2Hex(function | ExceptionBit, 2) + QStringLiteral("03");
            FLink.Write(
                (QLatin1Char(':') + answer + TInstrumentSimulator::Lrc(answer) + QStringLiteral("\r\n"))
                    .toLatin1());
            return;
        }
        if (const std::optional<QByteArray> answer = FSimulator.Answer(request.toLatin1()))
            FLink.Write(*answer);
    }

    TInstrumentSimulator FSimulator;
    TPtyLink FLink;
    int FWrites = 0;
};
