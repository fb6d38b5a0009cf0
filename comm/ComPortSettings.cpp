/*
 * Maps serial line settings to and from the text values of one INI section, and reads them back
 * defensively. Loading first refuses a file that is a folder, unreadable, holds NUL bytes or is
 * not UTF-8, or has broken syntax. It then reads each key through one helper that keeps the old
 * value and records a problem when the text is invalid. All problems become a single message
 * naming the settings then in use. Storing writes every key in its text form and turns the
 * QSettings status into an error text.
 */
#include "comm/ComPortSettings.h"

#include "util/StrUtils.h"

#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStringDecoder>

#include <algorithm>

namespace {

// The standard rates of the serial component whose file format we keep; any other rate is stored
// as "Custom" plus "CustomBaudRate".
const qint32 StandardRates[] = {110,   300,   600,   1200,  2400,   4800,   9600,  14400,
                                19200, 38400, 56000, 57600, 115200, 128000, 256000};

// Linear scan of the 15 standard rates: 9600 is standard, 250000 is not and is stored as Custom.
bool IsStandardRate(qint32 rate)
{
    for (qint32 r : StandardRates) {
        if (r == rate)
            return true;
    }
    return false;
}

} // namespace

// Only the exact texts Software and None select those modes; Hardware, Custom and any unknown text
// give RTS/CTS.
QSerialPort::FlowControl TComPortSettings::QtFlowControl() const
{
    if (FlowControl == QLatin1String("Software"))
        return QSerialPort::SoftwareControl;
    if (FlowControl == QLatin1String("None"))
        return QSerialPort::NoFlowControl;
    // "Custom" stands for individually set handshake lines; the default set is RTS/CTS.
    return QSerialPort::HardwareControl;
}

// The rates in the order of the table, ascending, as decimal texts.
QStringList StandardBaudRates()
{
    QStringList rates;
    for (qint32 r : StandardRates)
        rates << QString::number(r);
    return rates;
}

QStringList FlowControlTexts()
{
    return {QStringLiteral("Hardware"), QStringLiteral("Software"), QStringLiteral("None"),
            QStringLiteral("Custom")};
}

QString BaudRateText(qint32 rate)
{
    return IsStandardRate(rate) ? QString::number(rate) : QStringLiteral("Custom");
}

// The values of QSerialPort::DataBits are the bit counts themselves, so Data8 gives 8.
QString DataBitsText(QSerialPort::DataBits bits)
{
    return QString::number(int(bits));
}

// NoParity and any value not listed are written as None.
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

// OneStop and any value not listed are written as 1.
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

namespace {

// Why the file as a whole cannot be read as settings, empty when it can (or does not exist).
QString FileProblem(const QString& iniPath)
{
    // A missing file is no problem: the settings stay as they are and nothing is reported.
    const QFileInfo info(iniPath);
    if (!info.exists())
        return {};
    if (info.isDir())
        return QStringLiteral("it is a folder, not a file");
    QFile file(iniPath);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("it cannot be read (%1)").arg(file.errorString());
    const QByteArray bytes = file.readAll();
    // Checked before decoding, because a NUL byte is valid UTF-8 and would pass the decoder, as in
    // UTF-16 text of ASCII characters.
    if (bytes.contains('\0'))
        return QStringLiteral("it is not a text file (it holds NUL bytes; UTF-16 or binary content?)");
    // The decoded text is not used; decoding is done only to set the decoder's error state.
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8(bytes);
    if (utf8.hasError())
        return QStringLiteral("it is not UTF-8 text");
    return {};
}

// A value that cannot be a line setting whatever its key: control characters (a newline or NUL written
// as an escape) would reach the serial layer or the lock file name.
bool HasControlCharacters(const QString& value)
{
    return std::any_of(value.begin(), value.end(), IsControlChar);
}

QString SettingsText(const TComPortSettings& settings)
{
    // Describes the settings in use for the load report, e.g. "/dev/ttyUSB0, 115200 baud, 8 data
    // bits, parity None, 1 stop bit(s), flow control Hardware" for the defaults.
    return QStringLiteral("%1, %2 baud, %3 data bits, parity %4, %5 stop bit(s), flow control %6")
        .arg(settings.Port)
        .arg(settings.BaudRate)
        .arg(DataBitsText(settings.DataBits), ParityText(settings.Parity), StopBitsText(settings.StopBits),
             settings.FlowControl);
}

} // namespace

QString PortNameProblem(const QString& port)
{
    // A name of only blanks counts as empty.
    if (port.trimmed().isEmpty())
        return QStringLiteral("The port name is empty.");
    if (HasControlCharacters(port))
        return QStringLiteral(
                   "The port name \"%1\" contains control characters; it cannot name a serial port.")
            .arg(Printable(port));
    return {};
}

QStringList LoadComPortSettings(const QString& iniPath, TComPortSettings& settings)
{
    // The settings text is built when the report is made, so it names the settings after every
    // valid key was applied, not the ones before loading.
    const auto report = [&](const QStringList& problems) {
        if (problems.isEmpty())
            return QStringList{};
        return QStringList{QStringLiteral("%1: %2. Using %3.")
                               .arg(iniPath, problems.join(QLatin1String("; ")), SettingsText(settings))};
    };
    const QString fileProblem = FileProblem(iniPath);
    if (!fileProblem.isEmpty())
        return report({fileProblem});
    // QSettings parses the file when it is constructed; a syntax error shows in the status, and
    // then no key is read.
    QSettings ini(iniPath, QSettings::IniFormat);
    if (ini.status() == QSettings::FormatError)
        return report({QStringLiteral("it is not a valid settings file (broken syntax)")});

    QStringList problems;
    ini.beginGroup(QLatin1String(ComPortSection));
    // An absent key is skipped without a problem. A present key is trimmed before it is applied,
    // but control characters are checked on the raw text, so a trailing tab still fails. A refused
    // value leaves its setting untouched, because each apply assigns only on success.
    auto read = [&](const char* key, auto apply) {
        if (!ini.contains(QLatin1String(key)))
            return;
        const QString raw = ini.value(QLatin1String(key)).toString();
        const QString value = raw.trimmed();
        if (HasControlCharacters(raw) || !apply(value))
            problems << QStringLiteral("\"%1\" is not a valid value for %2")
                            .arg(Printable(raw), QLatin1String(key));
    };
    read("Port", [&](const QString& v) {
        // The trimmed name must pass the same check that Open makes.
        if (!PortNameProblem(v).isEmpty())
            return false;
        settings.Port = v;
        return true;
    });
    read("BaudRate", [&](const QString& v) {
        // Custom takes its rate from CustomBaudRate. A missing key there fails the conversion and
        // makes BaudRate invalid.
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
        // A number outside the table, e.g. 250000 written directly, is refused; only Custom may
        // carry such a rate.
        if (!ok || !IsStandardRate(rate))
            return false;
        settings.BaudRate = rate;
        return true;
    });
    read("DataBits", [&](const QString& v) {
        bool ok = false;
        const int bits = v.toInt(&ok);
        // 5 to 8 are the only bit counts QSerialPort::DataBits defines.
        if (!ok || bits < 5 || bits > 8)
            return false;
        settings.DataBits = QSerialPort::DataBits(bits);
        return true;
    });
    read("Parity", [&](const QString& v) {
        // The stored text of each value is compared case-sensitively, so the file must hold
        // exactly "Even", not "even".
        for (auto p : {QSerialPort::NoParity, QSerialPort::OddParity, QSerialPort::EvenParity,
                       QSerialPort::MarkParity, QSerialPort::SpaceParity}) {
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
        // Flow control stays a text, and only the four listed texts are accepted.
        if (!FlowControlTexts().contains(v))
            return false;
        settings.FlowControl = v;
        return true;
    });
    // The problems of all keys are joined by semicolons into one line.
    return report(problems);
}

QString StoreComPortSettings(const QString& iniPath, const TComPortSettings& settings)
{
    QSettings ini(iniPath, QSettings::IniFormat);
    ini.beginGroup(QLatin1String(ComPortSection));
    ini.setValue(QStringLiteral("Port"), settings.Port);
    // A non-standard rate is stored as Custom plus its number: 250000 gives BaudRate=Custom and
    // CustomBaudRate=250000. A standard rate removes any leftover CustomBaudRate.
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
    // The file is written now, so the status checked below reflects this write.
    ini.sync();
    switch (ini.status()) {
    case QSettings::NoError:
        return {};
    case QSettings::AccessError:
        return QStringLiteral("Cannot write %1: permission denied or the folder does not exist.")
            .arg(iniPath);
    case QSettings::FormatError:
        return QStringLiteral("Cannot write %1: the file is not a valid settings file.").arg(iniPath);
    }
    return {};
}
