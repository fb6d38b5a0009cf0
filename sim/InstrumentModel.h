// What a simulated instrument does beyond keeping its registers: its identity and, per instrument,
// behaviour such as flow, pressure, vacuum or a drifting sensor.
#pragma once

#include "sim/RegisterBank.h"

#include <QByteArray>

#include <memory>

class TInstrumentModel
{
public:
    virtual ~TInstrumentModel() = default;

    // Called once, after the identity registers are set.
    virtual void Initialise(TRegisterBank& /*bank*/) {}
    // Called after the toolbox wrote `count` holding registers from `address`.
    virtual void HoldingWritten(TRegisterBank& /*bank*/, std::uint16_t /*address*/, int /*count*/) {}
    // Called before each request is answered, with the milliseconds since the simulator started.
    virtual void Advance(TRegisterBank& /*bank*/, qint64 /*nowMs*/) {}

    // Whether the instrument sends on its own now (a diagnostic stream); while it does, the simulator
    // asks for Unsolicited() every StreamTickMs.
    virtual bool IsSending() const { return false; }
    // What the instrument has sent on its own up to `nowMs` since the last call, as bytes on the line.
    virtual QByteArray Unsolicited(TRegisterBank& /*bank*/, qint64 /*nowMs*/) { return {}; }
    static constexpr int StreamTickMs = 50;
};

// The instruments the simulator can play: K2040, K6040, K3370, K7290, K7260, K5530.
QStringList SimulatedInstrumentKinds();
// The register map an instrument kind speaks (K7290 and K7260 share the autosampler controller's map).
QString RegisterMapOfKind(const QString& kind);
// Behaviour of the instrument kind; instruments without behaviour of their own keep their registers only.
std::unique_ptr<TInstrumentModel> CreateInstrumentModel(const QString& kind);
