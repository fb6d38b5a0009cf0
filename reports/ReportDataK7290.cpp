// The autosampler's part of a report data file: "autosampler", the controller's records that the protocol
// prints, record by record and field by field, each field the register text as the panel stores it.
#include "reports/ReportData.h"

#include <QJsonObject>

#include <span>

namespace {

template <typename TRecord> struct TRecordField
{
    const char* Name;
    QString TRecord::*Field;
};

template <typename TRecord> struct TRecordReader
{
    const char* Name;
    TRecord TK7290ReportRecords::*Record;
    std::span<const TRecordField<TRecord>> Fields;
};

using TSystem = TK7180_Data_SystemSettings;
using TMotor = TK7180_Data_MotorSettings;
using TIPort = TK7180_Data_PosIPort;
using TWPort = TK7180_Data_PosWPort;
using TRack = TK7180_Data_Rack;

const TRecordField<TSystem> SystemFields[] = {
    {"u32_VialSensorDepth", &TSystem::u32_VialSensorDepth},
    {"u16_AirSegment", &TSystem::u16_AirSegment},
    {"u16_Liquid_WaitTime", &TSystem::u16_Liquid_WaitTime},
    {"u16_TransferSegment", &TSystem::u16_TransferSegment},
    {"u16_ExtraVolume", &TSystem::u16_ExtraVolume},
    {"u16_ImpulseLength", &TSystem::u16_ImpulseLength},
    {"u16_SampleLoop", &TSystem::u16_SampleLoop},
    {"u16_VialSensor", &TSystem::u16_VialSensor},
    {"u16_SendInject", &TSystem::u16_SendInject},
    {"u16_SyringeType", &TSystem::u16_SyringeType},
    {"u16_AvailRackNum", &TSystem::u16_AvailRackNum},
    {"u16_SampleTemp", &TSystem::u16_SampleTemp},
};

const TRecordField<TMotor> MotorFields[] = {
    {"u16_Acc_Motor_X", &TMotor::u16_Acc_Motor_X},
    {"u16_Acc_Motor_Y", &TMotor::u16_Acc_Motor_Y},
    {"u16_Acc_Motor_S", &TMotor::u16_Acc_Motor_S},
    {"u16_Acc_Motor_NA", &TMotor::u16_Acc_Motor_NA},
    {"u16_Acc_Motor_NI", &TMotor::u16_Acc_Motor_NI},
    {"u16_Acc_Motor_VS", &TMotor::u16_Acc_Motor_VS},
    {"u16_Acc_Motor_VI", &TMotor::u16_Acc_Motor_VI},
    {"u16_Speed_Motor_X", &TMotor::u16_Speed_Motor_X},
    {"u16_Speed_Motor_Y", &TMotor::u16_Speed_Motor_Y},
    {"u16_Speed_Motor_S", &TMotor::u16_Speed_Motor_S},
    {"u16_Speed_Motor_NA", &TMotor::u16_Speed_Motor_NA},
    {"u16_Speed_Motor_NI", &TMotor::u16_Speed_Motor_NI},
    {"u16_Speed_Motor_VS", &TMotor::u16_Speed_Motor_VS},
    {"u16_Speed_Motor_VI", &TMotor::u16_Speed_Motor_VI},
    {"u16_StepMode_Motor_X", &TMotor::u16_StepMode_Motor_X},
    {"u16_StepMode_Motor_Y", &TMotor::u16_StepMode_Motor_Y},
    {"u16_StepMode_Motor_NI", &TMotor::u16_StepMode_Motor_NI},
    {"u16_StepMode_Motor_NA", &TMotor::u16_StepMode_Motor_NA},
    {"u16_StepMode_Motor_S", &TMotor::u16_StepMode_Motor_S},
    {"u16_StepMode_Motor_VS", &TMotor::u16_StepMode_Motor_VS},
    {"u16_StepMode_Motor_VI", &TMotor::u16_StepMode_Motor_VI},
};

const TRecordField<TIPort> IPortFields[] = {
    {"u32_IPort_Depth_NI", &TIPort::u32_IPort_Depth_NI},
    {"u32_IPort_Depth_NA", &TIPort::u32_IPort_Depth_NA},
    {"u16_IPort_PosX", &TIPort::u16_IPort_PosX},
    {"u16_IPort_PosY", &TIPort::u16_IPort_PosY},
};

const TRecordField<TWPort> WPortFields[] = {
    {"u32_WPort_Depth_NI", &TWPort::u32_WPort_Depth_NI},
    {"u32_WPort_Depth_NA", &TWPort::u32_WPort_Depth_NA},
    {"u16_WPort_PosX", &TWPort::u16_WPort_PosX},
    {"u16_WPort_PosY", &TWPort::u16_WPort_PosY},
};

const TRecordField<TRack> RackFields[] = {
    {"u32_Depth_NI", &TRack::u32_Depth_NI}, {"u32_Depth_NA", &TRack::u32_Depth_NA},
    {"u16_Start_X", &TRack::u16_Start_X},   {"u16_Start_Y", &TRack::u16_Start_Y},
    {"u16_End_X", &TRack::u16_End_X},       {"u16_End_Y", &TRack::u16_End_Y},
    {"u16_NumX", &TRack::u16_NumX},         {"u16_NumY", &TRack::u16_NumY},
};

const char AutosamplerKey[] = "autosampler";

bool IsMissing(const QJsonValue& value)
{
    return value.isUndefined() || value.isNull();
}

// A 16-bit register is held as 4 digits, a 32-bit one as 8; "" is a register never read.
int DigitsOf(const char* field)
{
    return QLatin1String(field).startsWith(QLatin1String("u32_")) ? 8 : 4;
}

template <typename TRecord>
bool ReadRecord(const QJsonValue& value, const TRecordReader<TRecord>& reader, TK7290ReportRecords& records,
                QString& error)
{
    const QString where =
        QStringLiteral("%1.%2").arg(QLatin1String(AutosamplerKey), QLatin1String(reader.Name));
    if (!value.isObject()) {
        error = QStringLiteral("%1 must be a JSON object").arg(where);
        return false;
    }
    const QJsonObject object = value.toObject();
    QStringList known;
    for (const TRecordField<TRecord>& field : reader.Fields)
        known << QLatin1String(field.Name);
    if (!OnlyKnownJsonKeys(object, known, where, error))
        return false;
    TRecord& record = records.*reader.Record;
    for (const TRecordField<TRecord>& field : reader.Fields) {
        const QJsonValue text = object.value(QLatin1String(field.Name));
        if (IsMissing(text))
            continue;
        const int digits = DigitsOf(field.Name);
        if (!text.isString() || !IsRegisterDigits(text.toString(), 0, digits)) {
            error = QStringLiteral("%1.%2 must be a register text of at most %3 hex digits (\"\" when never "
                                   "read)")
                        .arg(where, QLatin1String(field.Name))
                        .arg(digits);
            return false;
        }
        // The panel's record holds the answer as the controller sends it: all digits of the register, upper
        // case. A shorter text is the same register value.
        const QString digitsGiven = text.toString().toUpper();
        record.*field.Field =
            digitsGiven.isEmpty() ? QString() : digitsGiven.rightJustified(digits, QLatin1Char('0'));
    }
    return true;
}

} // namespace

QStringList AutosamplerJsonKeys()
{
    return {QLatin1String(AutosamplerKey)};
}

bool ReadAutosamplerJson(const QJsonObject& root, TReportData& data, QString& error)
{
    const QJsonValue autosampler = root.value(QLatin1String(AutosamplerKey));
    if (IsMissing(autosampler))
        return true;
    if (!autosampler.isObject()) {
        error = QStringLiteral("autosampler must be a JSON object");
        return false;
    }
    const QJsonObject records = autosampler.toObject();

    const TRecordReader<TSystem> system{"K7180_Data_SystemSettings", &TK7290ReportRecords::SystemSettings,
                                        SystemFields};
    const TRecordReader<TMotor> motor{"K7180_Data_MotorSettings", &TK7290ReportRecords::MotorSettings,
                                      MotorFields};
    const TRecordReader<TIPort> iport{"K7180_Data_PosIPort", &TK7290ReportRecords::PosIPort, IPortFields};
    const TRecordReader<TWPort> wport{"K7180_Data_PosWPort", &TK7290ReportRecords::PosWPort, WPortFields};
    const TRecordReader<TIPort> service{"K7180_Data_VarPos", &TK7290ReportRecords::VarPos, IPortFields};
    const TRecordReader<TRack> rack1{"K7180_Data_Rack1", &TK7290ReportRecords::Rack1, RackFields};
    const TRecordReader<TRack> rack2{"K7180_Data_Rack2", &TK7290ReportRecords::Rack2, RackFields};

    const QStringList known{QLatin1String(system.Name),  QLatin1String(motor.Name),
                            QLatin1String(iport.Name),   QLatin1String(wport.Name),
                            QLatin1String(service.Name), QLatin1String(rack1.Name),
                            QLatin1String(rack2.Name)};
    if (!OnlyKnownJsonKeys(records, known, QLatin1String(AutosamplerKey), error))
        return false;
    auto read = [&](const auto& reader) {
        const QJsonValue value = records.value(QLatin1String(reader.Name));
        return IsMissing(value) || ReadRecord(value, reader, data.K7290, error);
    };
    return read(system) && read(motor) && read(iport) && read(wport) && read(service) && read(rack1) &&
           read(rack2);
}
