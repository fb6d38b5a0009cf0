// The serial line settings, as kept in "ComPort.ini" (section "ComPort1").
#pragma once

#include <QSerialPort>
#include <QString>

struct TComPortSettings {
    // The usual USB-serial adapter; the instruments' own tools defaulted to a COM port instead.
    QString Port = QStringLiteral("/dev/ttyUSB0");
    qint32 BaudRate = 115200;
    QSerialPort::DataBits DataBits = QSerialPort::Data8;
    QSerialPort::Parity Parity = QSerialPort::NoParity;
    QSerialPort::StopBits StopBits = QSerialPort::OneStop;
    // "Hardware": RTS/CTS handshake, as the instruments expect.
    QString FlowControl = QStringLiteral("Hardware");

    QSerialPort::FlowControl QtFlowControl() const;
    bool operator==(const TComPortSettings&) const = default;
};

inline constexpr char ComPortIniName[] = "ComPort.ini";
inline constexpr char ComPortSection[] = "ComPort1";

// Reads the settings file over `settings`: a missing file or key, or a value that is not one of the
// known texts, leaves that setting as it was. Returns a note per ignored value (empty when all is well).
QStringList LoadComPortSettings(const QString& iniPath, TComPortSettings& settings);
// Writes the basic settings; the file is replaced atomically. Returns an error text, empty on success.
QString StoreComPortSettings(const QString& iniPath, const TComPortSettings& settings);

// Texts as stored in the file.
QString BaudRateText(qint32 rate);
QString DataBitsText(QSerialPort::DataBits bits);
QString ParityText(QSerialPort::Parity parity);
QString StopBitsText(QSerialPort::StopBits bits);
QStringList StandardBaudRates();
QStringList FlowControlTexts();
