// The one serial port of the toolbox (ComPort1): its settings, the settings file, and the line.
#pragma once

#include "comm/ComPortSettings.h"
#include "comm/SerialTransport.h"

#include <QObject>

#include <memory>

class TComPort : public QObject
{
    Q_OBJECT
public:
    explicit TComPort(TTransportFactory factory, QObject* parent = nullptr);
    ~TComPort() override;

    // Opens the line with the current settings. On failure emits Error with the reason and returns false.
    bool Open();
    // Closing a port that is not open has no effect but to forget that it was lost.
    void Close();
    bool Connected() const;
    // The line went away under the program (unplugged, I/O error) and nobody has opened or closed it since.
    bool IsLost() const { return FLost; }
    // Closes the line as lost: a write that failed on an open port.
    void Lose(const QString& reason);

    const TComPortSettings& Settings() const { return FSettings; }
    const TTransportFactory& Factory() const { return FFactory; }
    // Takes effect at the next Open.
    void SetSettings(const TComPortSettings& settings) { FSettings = settings; }
    QString Port() const { return FSettings.Port; }
    void SetPort(const QString& port) { FSettings.Port = port; }
    qint32 BaudRate() const { return FSettings.BaudRate; }
    void SetBaudRate(qint32 rate) { FSettings.BaudRate = rate; }

    // The settings file: by default "ComPort.ini" in the toolbox's settings folder.
    QString IniPath() const { return FIniPath; }
    void SetIniPath(const QString& path) { FIniPath = path; }
    QStringList LoadSettings();
    // Returns an error text, empty on success.
    QString StoreSettings();

    // Writes text as bytes; false when the port is not open or the write failed (LastError says why).
    bool WriteStr(const QString& text);
    QString LastError() const { return FLastError; }

Q_SIGNALS:
    void AfterOpen();
    void AfterClose();
    void RxBytes(const QByteArray& bytes);
    // The port could not be opened.
    void Error(const QString& message);
    // The open line went away; AfterClose came just before.
    void Lost(const QString& reason);

private:
    TTransportFactory FFactory;
    std::unique_ptr<TSerialTransport> FTransport;
    TComPortSettings FSettings;
    QString FIniPath;
    QString FLastError;
    bool FLost = false;
};
