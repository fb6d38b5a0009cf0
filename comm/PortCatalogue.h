// The serial ports the user can choose from: the system's ports and, in demo mode, the simulated ones.
// Pseudo-terminals never appear in the system's list, so simulated ports are registered here.
#pragma once

#include <QList>
#include <QString>

struct TPortEntry {
    QString Name;         // what the port is opened by: /dev/ttyUSB0, /dev/pts/3
    QString Description;  // "FT232R USB UART", "Simulated K 2040 HPLC Pump"
    QString Manufacturer;
    QString SerialNumber;
    QString StableName;   // /dev/serial/by-id/... when the system has one for this port
    bool Simulated = false;
};

namespace PortCatalogue {

QList<TPortEntry> AvailablePorts();
void RegisterSimulatedPort(const QString& name, const QString& description);
void UnregisterSimulatedPort(const QString& name);
// The simulated port whose description is `description`, or empty.
QString SimulatedPortNamed(const QString& description);

} // namespace PortCatalogue
