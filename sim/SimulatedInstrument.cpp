#include "sim/SimulatedInstrument.h"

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
    ++FRequests;
    Q_EMIT RequestReceived(line);
    if (Faults.Silent || (Faults.DropEveryNth > 0 && FRequests % Faults.DropEveryNth == 0))
        return;
    const std::optional<QByteArray> answer = FSimulator.Answer(line);
    if (FSimulator.IsSending() && !FStreamTimer.isActive())
        FStreamTimer.start();
    if (!answer)
        return;
    int delay = Faults.DelayMs;
    if (Faults.LateEveryNth > 0 && FRequests % Faults.LateEveryNth == 0)
        delay = Faults.LateMs;
    const QByteArray bytes = Faults.Noise + *answer;
    if (delay <= 0)
        FLink.Write(bytes);
    else
        QTimer::singleShot(delay, this, [this, bytes] { FLink.Write(bytes); });
}

void TSimulatedInstrument::SendUnsolicited()
{
    const QByteArray bytes = FSimulator.Unsolicited();
    if (!bytes.isEmpty() && !Faults.Silent)
        FLink.Write(bytes);
    if (!FSimulator.IsSending())
        FStreamTimer.stop();
}
