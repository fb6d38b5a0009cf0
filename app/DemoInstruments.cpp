/*
 * Starts one simulated instrument per kind, registers the port of each one that runs in the port
 * catalogue under a readable description, and keeps those instruments alive. Destruction
 * unregisters the ports again. Start must run before PortOf can find anything, and the main window
 * asks PortOf which port to preset when an entry is selected.
 */
#include "app/DemoInstruments.h"

#include "comm/PortCatalogue.h"
#include "sim/SimulatedInstrument.h"

TDemoInstruments::TDemoInstruments(QObject* parent) : QObject(parent) {}

TDemoInstruments::~TDemoInstruments()
{
    // This runs in the destructor body, before the vector frees the instruments, so no catalogue
    // entry outlives its port.
    for (const auto& instrument : FInstruments)
        PortCatalogue::UnregisterSimulatedPort(instrument->PortName());
}

QString TDemoInstruments::DescriptionOf(const QString& kind)
{
    if (kind == QLatin1String("K2040"))
        return QStringLiteral("Simulated K 2040 HPLC Pump");
    if (kind == QLatin1String("K6040"))
        return QStringLiteral("Simulated K 6040 UV/Vis Detector");
    if (kind == QLatin1String("K3370"))
        return QStringLiteral("Simulated K 3370 Column Oven");
    if (kind == QLatin1String("K7290"))
        return QStringLiteral("Simulated K 7290 Autosampler");
    if (kind == QLatin1String("K7260"))
        return QStringLiteral("Simulated K 7260 Autosampler");
    if (kind == QLatin1String("K5530"))
        return QStringLiteral("Simulated K 5530 Vacuum Degasser");
    // A kind not listed above gets an empty description.
    return {};
}

QStringList TDemoInstruments::Start()
{
    QStringList failures;
    for (const QString& kind : SimulatedInstrumentKinds()) {
        auto instrument = std::make_unique<TSimulatedInstrument>(kind);
        // An instrument that fails to start has its reason collected and is then dropped without
        // being registered, and the remaining kinds still start.
        if (!instrument->Start()) {
            failures << instrument->ErrorString();
            continue;
        }
        PortCatalogue::RegisterSimulatedPort(instrument->PortName(), DescriptionOf(kind));
        FInstruments.push_back(std::move(instrument));
    }
    return failures;
}

QString TDemoInstruments::PortOf(const QString& kind) const
{
    for (const auto& instrument : FInstruments) {
        if (instrument->Simulator().Kind() == kind)
            return instrument->PortName();
    }
    // Empty when the kind is unknown or its instrument failed in Start.
    return {};
}
