/*
 * Lists selectable serial ports. The system's ports come from QSerialPortInfo, each with its
 * /dev/serial/by-id link where one resolves to the same device. Simulated ports live in a
 * process-wide list that is filled and emptied by name and appended after the system's ports.
 */
#include "comm/PortCatalogue.h"

#include <QDir>
#include <QFileInfo>
#include <QSerialPortInfo>

namespace {

// Function-local static, built on first use and shared by every caller.
QList<TPortEntry>& Simulated()
{
    static QList<TPortEntry> ports;
    return ports;
}

// Names under /dev/serial/by-id survive re-plugging, unlike ttyUSB numbers.
QString StableNameOf(const QString& systemLocation)
{
    const QDir byId(QStringLiteral("/dev/serial/by-id"));
    // Both sides are canonicalised, so a link matches whatever path form the system reports. A
    // port with no matching link gets an empty StableName.
    for (const QFileInfo& link : byId.entryInfoList(QDir::System | QDir::Files | QDir::NoDotAndDotDot)) {
        if (link.isSymLink() && QFileInfo(link.symLinkTarget()).canonicalFilePath() ==
                                    QFileInfo(systemLocation).canonicalFilePath())
            return link.absoluteFilePath();
    }
    return {};
}

} // namespace

namespace PortCatalogue {

QList<TPortEntry> AvailablePorts()
{
    QList<TPortEntry> ports;
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) {
        ports.append({info.systemLocation(), info.description(), info.manufacturer(), info.serialNumber(),
                      StableNameOf(info.systemLocation()), false});
    }
    // Simulated ports always follow the system's ones, marked Simulated = true.
    ports.append(Simulated());
    return ports;
}

void RegisterSimulatedPort(const QString& name, const QString& description)
{
    // Removing first makes registering a name twice replace the entry instead of listing it twice.
    UnregisterSimulatedPort(name);
    Simulated().append({name, description, QStringLiteral("Orvan (simulated)"), QString(), QString(), true});
}

void UnregisterSimulatedPort(const QString& name)
{
    Simulated().removeIf([&](const TPortEntry& entry) { return entry.Name == name; });
}

QString SimulatedPortNamed(const QString& description)
{
    // With several ports of one description, the first registered wins.
    for (const TPortEntry& entry : Simulated()) {
        if (entry.Description == description)
            return entry.Name;
    }
    return {};
}

} // namespace PortCatalogue
