/*
 * Maps each simulated instrument kind to the register map it speaks and to the behaviour model
 * that drives its registers. Six kinds are simulated; K7290 and K7260 share the K7180 map and the
 * autosampler model, and only the drive flag tells them apart.
 */
#include "sim/InstrumentModel.h"

QStringList SimulatedInstrumentKinds()
{
    return {QStringLiteral("K2040"), QStringLiteral("K6040"), QStringLiteral("K3370"),
            QStringLiteral("K7290"), QStringLiteral("K7260"), QStringLiteral("K5530")};
}

QString RegisterMapOfKind(const QString& kind)
{
    // Any other kind in the list names a map of its own, and an unknown kind gets an empty name.
    if (kind == QLatin1String("K7290") || kind == QLatin1String("K7260"))
        return QStringLiteral("K7180");
    if (SimulatedInstrumentKinds().contains(kind))
        return kind;
    return {};
}

std::unique_ptr<TInstrumentModel> CreateOvenModel();
std::unique_ptr<TInstrumentModel> CreatePumpModel();
std::unique_ptr<TInstrumentModel> CreateDegasserModel();
std::unique_ptr<TInstrumentModel> CreateDetectorModel();
std::unique_ptr<TInstrumentModel> CreateAutosamplerModel(bool smallDrive);

std::unique_ptr<TInstrumentModel> CreateInstrumentModel(const QString& kind)
{
    if (kind == QLatin1String("K3370"))
        return CreateOvenModel();
    if (kind == QLatin1String("K2040"))
        return CreatePumpModel();
    if (kind == QLatin1String("K5530"))
        return CreateDegasserModel();
    if (kind == QLatin1String("K6040"))
        return CreateDetectorModel();
    // True only for K7260, which picks the model's small drive.
    if (kind == QLatin1String("K7290") || kind == QLatin1String("K7260"))
        return CreateAutosamplerModel(kind == QLatin1String("K7260"));
    // Kinds without a model get the base class, whose hooks do nothing, so their registers only
    // keep what is written.
    return std::make_unique<TInstrumentModel>();
}
