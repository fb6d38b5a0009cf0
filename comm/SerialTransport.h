// The serial line as the engine sees it. QSerialPort in the product, a pseudo-terminal in integration
// tests (opened through the same QSerialPort code), an in-memory fake in unit tests.
#pragma once

#include "comm/ComPortSettings.h"

#include <QByteArray>
#include <QObject>

#include <functional>
#include <memory>

class TSerialTransport : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // Opens the line; on failure returns false and ErrorString() says why, in words for the user.
    virtual bool Open(const TComPortSettings& settings) = 0;
    virtual void Close() = 0;
    virtual bool IsOpen() const = 0;
    // Queues bytes for sending; false when they cannot be sent (ErrorString() says why).
    virtual bool Write(const QByteArray& data) = 0;
    virtual QString ErrorString() const = 0;

Q_SIGNALS:
    void DataReceived(const QByteArray& data);
    // The line went away while open (adapter unplugged, instrument side closed). The transport is closed.
    void ConnectionLost(const QString& reason);
};

using TTransportFactory = std::function<std::unique_ptr<TSerialTransport>()>;

// QSerialPort behind the interface.
std::unique_ptr<TSerialTransport> CreateQtSerialTransport();
