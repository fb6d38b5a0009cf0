// Cuts the received character stream into packets: the text between a start text (":" for the answers
// of the queue) and a stop character (the carriage return; ";" for the detector's diagnostic stream).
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

    QString StartString() const { return FStart; }
    // Takes effect with the next byte; a partial packet is forgotten. An empty text is refused (false).
    bool SetStartString(const QString& start);
    // The character that ends a packet (carriage return unless set).
    QChar StopChar() const { return FStop; }
    void SetStopChar(QChar stop);

    // Feeds received bytes; emits Packet for every complete packet, in order.
    void Feed(const QByteArray& bytes);
    // Forgets a partial packet (the port was closed or reopened).
    void Reset();

Q_SIGNALS:
    void Packet(const QString& text);

private:
    QString FStart = QStringLiteral(":");
    QChar FStop = QLatin1Char('\r');
    // The last characters seen, as long as the start text at most: where a start may be completing.
    QString FTail;
    QString FBuffer;
    bool FInPacket = false;
};
