#include "comm/ComDataPacket.h"

bool TComDataPacket::SetStartString(const QString& start)
{
    if (start.isEmpty())
        return false;
    FStart = start;
    Reset();
    return true;
}

void TComDataPacket::SetStopChar(QChar stop)
{
    FStop = stop;
    Reset();
}

void TComDataPacket::Feed(const QByteArray& bytes)
{
    for (char byte : bytes) {
        const QChar c = QChar(uchar(byte)); // bytes become characters one to one
        FTail.append(c);
        if (FTail.size() > FStart.size())
            FTail.remove(0, 1);
        if (FTail == FStart) {
            // A new start always begins a new packet, so a packet whose carriage return was lost
            // cannot swallow the next one.
            FTail.clear();
            FBuffer.clear();
            FInPacket = true;
            continue;
        }
        if (!FInPacket)
            continue; // noise and the line feed after each carriage return
        if (c == FStop) {
            const QString packet = FBuffer;
            FBuffer.clear();
            FInPacket = false;
            Q_EMIT Packet(packet);
            continue;
        }
        FBuffer.append(c);
        if (FBuffer.size() >= MaxPacketSize) {
            FBuffer.clear();
            FInPacket = false;
        }
    }
}

void TComDataPacket::Reset()
{
    FTail.clear();
    FBuffer.clear();
    FInPacket = false;
}
