// The serial line settings, as kept in "ComPort.ini" (section "ComPort1").
#pragma once

#include <QSerialPort>
#include <QString>

struct TComPortSettings
{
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
// known texts, leaves that setting as it was; a file that cannot be read as settings at all (a folder,
// binary or UTF-16 content, broken syntax) leaves every setting. Returns nothing when all is well, else
// one line for the user saying what is wrong and which settings are used instead. The file is left as it is.
QStringList LoadComPortSettings(const QString& iniPath, TComPortSettings& settings);

// Why `port` cannot name a serial port (empty, control characters), empty when it can.
QString PortNameProblem(const QString& port);

// Writes the basic settings; the file is replaced atomically. Returns an error text, empty on success.
QString StoreComPortSettings(const QString& iniPath, const TComPortSettings& settings);

// Texts as stored in the file.
QString BaudRateText(qint32 rate);
QString DataBitsText(QSerialPort::DataBits bits);
QString ParityText(QSerialPort::Parity parity);
QString StopBitsText(QSerialPort::StopBits bits);
QStringList StandardBaudRates();
QStringList FlowControlTexts();
