// Cuts the received character stream into answers: the text between ":" and the carriage return.
#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

class TComDataPacket : public QObject
{
    Q_OBJECT
public:
    static constexpr qsizetype MaxPacketSize = 1024;

    using QObject::QObject;

    // Feeds received bytes; emits Packet for every complete answer, in order.
    void Feed(const QByteArray& bytes);
    // Forgets a partial packet (the port was closed or reopened).
    void Reset();

Q_SIGNALS:
    void Packet(const QString& text);

private:
    QString FBuffer;
    bool FInPacket = false;
};
