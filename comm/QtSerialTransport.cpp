#include "comm/SerialTransport.h"

#include <QFileInfo>
#include <QSerialPort>

namespace {

class TQtSerialTransport : public TSerialTransport
{
public:
    TQtSerialTransport()
    {
        connect(&FPort, &QSerialPort::readyRead, this, [this] { Q_EMIT DataReceived(FPort.readAll()); });
        connect(&FPort, &QSerialPort::errorOccurred, this, &TQtSerialTransport::OnError);
    }

    bool Open(const TComPortSettings& settings) override
    {
        if (FPort.isOpen())
            FPort.close();
        FPort.setPortName(settings.Port);
        FPortPath = settings.Port; // as the user named it; QSerialPort shortens "/dev/pts/3" to "pts/3"

        FPort.setBaudRate(settings.BaudRate);
        FPort.setDataBits(settings.DataBits);
        FPort.setParity(settings.Parity);
        FPort.setStopBits(settings.StopBits);
        FPort.setFlowControl(settings.QtFlowControl());
        if (FPort.open(QIODevice::ReadWrite)) {
            // The line runs with DTR off; QSerialPort asserts it on open. Pseudo-terminals and some
            // adapters have no modem lines: that failure is harmless and not an error of the line.
            if (!FPort.setDataTerminalReady(false))
                FPort.clearError();
            FError.clear();
            return true;
        }
        FError = OpenErrorText(settings.Port, FPort.error());
        return false;
    }

    void Close() override
    {
        if (!FPort.isOpen())
            return;
        // QSerialPort drops what it has not written yet on close; a last frame written just before
        // (the detector's "stop streaming") must still reach the line. flush() does not block.
        FPort.flush();
        FPort.close();
    }

    bool IsOpen() const override { return FPort.isOpen(); }

    bool Write(const QByteArray& data) override
    {
        if (!FPort.isOpen()) {
            FError = QStringLiteral("Port Not Open");
            return false;
        }
        if (FPort.write(data) != data.size()) {
            FError = FPort.errorString();
            return false;
        }
        return true;
    }

    QString ErrorString() const override { return FError; }

private:
    QString OpenErrorText(const QString& port, QSerialPort::SerialPortError error) const
    {
        switch (error) {
        case QSerialPort::DeviceNotFoundError:
            return QStringLiteral(
                       "Cannot open %1: the port does not exist. Check the cable and the port name.")
                .arg(port);
        case QSerialPort::PermissionError: {
            // Qt reports a port held by another program as a permission error too; the file rights tell them
            // apart.
            const QFileInfo info(port);
            if (info.exists() && info.isReadable() && info.isWritable())
                return QStringLiteral("Cannot open %1: the port is in use by another program.").arg(port);
            return QStringLiteral("Cannot open %1: permission denied. Add your user to the 'dialout' group "
                                  "(sudo usermod -aG dialout $USER), then log out and in again.")
                .arg(port);
        }
        default:
            return QStringLiteral("Cannot open %1: %2.").arg(port, FPort.errorString());
        }
    }

    void OnError(QSerialPort::SerialPortError error)
    {
        // Modem-line calls fail on pseudo-terminals and some adapters; the line itself keeps working.
        if (error != QSerialPort::ReadError && error != QSerialPort::ResourceError)
            return;
        if (!FPort.isOpen())
            return;
        // The system's own text for a vanished device is misleading ("Inappropriate ioctl for device").
        const QString reason =
            QStringLiteral(
                "The connection on %1 was lost: the device disappeared (unplugged, switched off or "
                "closed at the other end).")
                .arg(FPortPath);
        FPort.clearError();
        FPort.close();
        FError = reason;
        Q_EMIT ConnectionLost(reason);
    }

    QSerialPort FPort;
    QString FPortPath;
    QString FError;
};

} // namespace

std::unique_ptr<TSerialTransport> CreateQtSerialTransport()
{
    return std::make_unique<TQtSerialTransport>();
}
