#include "comm/ComPortSettings.h"

#include <QSettings>

namespace {

// The standard rates of the serial component whose file format we keep; any other rate is stored
// as "Custom" plus "CustomBaudRate".
const qint32 StandardRates[] = {110,   300,   600,   1200,  2400,   4800,   9600,  14400,
                                19200, 38400, 56000, 57600, 115200, 128000, 256000};

bool IsStandardRate(qint32 rate)
{
    for (qint32 r : StandardRates) {
        if (r == rate)
            return true;
    }
    return false;
}

} // namespace

QSerialPort::FlowControl TComPortSettings::QtFlowControl() const
{
    if (FlowControl == QLatin1String("Software"))
        return QSerialPort::SoftwareControl;
    if (FlowControl == QLatin1String("None"))
        return QSerialPort::NoFlowControl;
    // "Custom" stands for individually set handshake lines; the default set is RTS/CTS.
    return QSerialPort::HardwareControl;
}

QStringList StandardBaudRates()
{
    QStringList rates;
    for (qint32 r : StandardRates)
        rates << QString::number(r);
    return rates;
}

QStringList FlowControlTexts()
{
    return {QStringLiteral("Hardware"), QStringLiteral("Software"), QStringLiteral("None"), QStringLiteral("Custom")};
}

QString BaudRateText(qint32 rate)
{
    return IsStandardRate(rate) ? QString::number(rate) : QStringLiteral("Custom");
}

QString DataBitsText(QSerialPort::DataBits bits)
{
    return QString::number(int(bits));
}

QString ParityText(QSerialPort::Parity parity)
{
    switch (parity) {
    case QSerialPort::OddParity:
        return QStringLiteral("Odd");
    case QSerialPort::EvenParity:
        return QStringLiteral("Even");
    case QSerialPort::MarkParity:
        return QStringLiteral("Mark");
    case QSerialPort::SpaceParity:
        return QStringLiteral("Space");
    default:
        return QStringLiteral("None");
    }
}

QString StopBitsText(QSerialPort::StopBits bits)
{
    switch (bits) {
    case QSerialPort::OneAndHalfStop:
        return QStringLiteral("1.5");
    case QSerialPort::TwoStop:
        return QStringLiteral("2");
    default:
        return QStringLiteral("1");
    }
}

QStringList LoadComPortSettings(const QString& iniPath, TComPortSettings& settings)
{
    QStringList notes;
    QSettings ini(iniPath, QSettings::IniFormat);
    ini.beginGroup(QLatin1String(ComPortSection));
    auto read = [&](const char* key, auto apply) {
        if (!ini.contains(QLatin1String(key)))
            return;
        const QString value = ini.value(QLatin1String(key)).toString().trimmed();
        if (!apply(value))
            notes << QStringLiteral("%1: \"%2\" is not a valid value for %3; keeping the previous setting.")
                         .arg(iniPath, value, QLatin1String(key));
    };
    read("Port", [&](const QString& v) {
        if (v.isEmpty())
            return false;
        settings.Port = v;
        return true;
    });
    read("BaudRate", [&](const QString& v) {
        if (v == QLatin1String("Custom")) {
            bool ok = false;
            const qint32 custom = ini.value(QStringLiteral("CustomBaudRate")).toString().toInt(&ok);
            if (!ok || custom <= 0)
                return false;
            settings.BaudRate = custom;
            return true;
        }
        bool ok = false;
        const qint32 rate = v.toInt(&ok);
        if (!ok || !IsStandardRate(rate))
            return false;
        settings.BaudRate = rate;
        return true;
    });
    read("DataBits", [&](const QString& v) {
        bool ok = false;
        const int bits = v.toInt(&ok);
        if (!ok || bits < 5 || bits > 8)
            return false;
        settings.DataBits = QSerialPort::DataBits(bits);
        return true;
    });
    read("Parity", [&](const QString& v) {
        for (auto p : {QSerialPort::NoParity, QSerialPort::OddParity, QSerialPort::EvenParity, QSerialPort::MarkParity,
                       QSerialPort::SpaceParity}) {
            if (ParityText(p) == v) {
                settings.Parity = p;
                return true;
            }
        }
        return false;
    });
    read("StopBits", [&](const QString& v) {
        for (auto s : {QSerialPort::OneStop, QSerialPort::OneAndHalfStop, QSerialPort::TwoStop}) {
            if (StopBitsText(s) == v) {
                settings.StopBits = s;
                return true;
            }
        }
        return false;
    });
    read("FlowControl", [&](const QString& v) {
        if (!FlowControlTexts().contains(v))
            return false;
        settings.FlowControl = v;
        return true;
    });
    return notes;
}

QString StoreComPortSettings(const QString& iniPath, const TComPortSettings& settings)
{
    QSettings ini(iniPath, QSettings::IniFormat);
    ini.beginGroup(QLatin1String(ComPortSection));
    ini.setValue(QStringLiteral("Port"), settings.Port);
    ini.setValue(QStringLiteral("BaudRate"), BaudRateText(settings.BaudRate));
    if (BaudRateText(settings.BaudRate) == QLatin1String("Custom"))
        ini.setValue(QStringLiteral("CustomBaudRate"), QString::number(settings.BaudRate));
    else
        ini.remove(QStringLiteral("CustomBaudRate"));
    ini.setValue(QStringLiteral("StopBits"), StopBitsText(settings.StopBits));
    ini.setValue(QStringLiteral("DataBits"), DataBitsText(settings.DataBits));
    ini.setValue(QStringLiteral("Parity"), ParityText(settings.Parity));
    ini.setValue(QStringLiteral("FlowControl"), settings.FlowControl);
    ini.endGroup();
    ini.sync();
    switch (ini.status()) {
    case QSettings::NoError:
        return {};
    case QSettings::AccessError:
        return QStringLiteral("Cannot write %1: permission denied or the folder does not exist.").arg(iniPath);
    case QSettings::FormatError:
        return QStringLiteral("Cannot write %1: the file is not a valid settings file.").arg(iniPath);
    }
    return {};
}
