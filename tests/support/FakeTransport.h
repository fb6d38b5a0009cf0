// An in-memory serial line for engine tests: records what is written, feeds bytes in, answers through
// a responder, fails to open or drops the line on request.
#pragma once

#include "comm/SerialTransport.h"

#include <QElapsedTimer>
#include <QList>
#include <QTimer>

class TFakeTransport : public TSerialTransport
{
public:
    struct TWrite
    {
        QByteArray Data;
        qint64 AtMs;
    };

    // Returns the bytes to answer a written request with (empty: stay silent) and the delay in ms.
    using TResponder = std::function<QByteArray(const QByteArray& request, int& delayMs)>;

    TFakeTransport() { FClock.start(); }

    bool Open(const TComPortSettings& settings) override
    {
        LastSettings = settings;
        if (!OpenError.isEmpty())
            return false;
        FOpen = true;
        return true;
    }
    void Close() override { FOpen = false; }
    bool IsOpen() const override { return FOpen; }
    bool Write(const QByteArray& data) override
    {
        if (!FOpen || FailWrites)
            return false;
        Writes.append({data, FClock.elapsed()});
        if (Responder) {
            int delay = 0;
            const QByteArray answer = Responder(data, delay);
            if (!answer.isEmpty())
                QTimer::singleShot(delay, this, [this, answer] { Feed(answer); });
        }
        return true;
    }
    QString ErrorString() const override
    {
        if (FOpen)
            return FailWrites ? QStringLiteral("Input/output error") : QString();
        return OpenError.isEmpty() ? QStringLiteral("Port Not Open") : OpenError;
    }

    void Feed(const QByteArray& bytes)
    {
        if (FOpen)
            Q_EMIT DataReceived(bytes);
    }
    void Drop(const QString& reason)
    {
        FOpen = false;
        Q_EMIT ConnectionLost(reason);
    }
    qint64 Now() const { return FClock.elapsed(); }

    QList<TWrite> Writes;
    TResponder Responder;
    QString OpenError;
    bool FailWrites = false; // the line takes no more bytes, as an adapter that failed
    TComPortSettings LastSettings;

private:
    bool FOpen = false;
    QElapsedTimer FClock;
};
