#include "comm/ComDataPacket.h"

void TComDataPacket::Feed(const QByteArray& bytes)
{
    for (char byte : bytes) {
        const QChar c = QChar(uchar(byte)); // bytes become characters one to one
        if (c == QLatin1Char(':')) {
            // A new start always begins a new packet, so an answer whose carriage return was lost
            // cannot swallow the next one.
            FBuffer.clear();
            FInPacket = true;
            continue;
        }
        if (!FInPacket)
            continue; // noise and the line feed after each carriage return
        if (c == QLatin1Char('\r')) {
            const QString packet = FBuffer;
            FBuffer.clear();
            FInPacket = false;
            Q_EMIT Packet(packet);
            continue;
        }
        FBuffer.append(c);
        if (FBuffer.size() >= MaxPacketSize)
            Reset();
    }
}

void TComDataPacket::Reset()
{
    FBuffer.clear();
    FInPacket = false;
}
