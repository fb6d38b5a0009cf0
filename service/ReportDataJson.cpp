#include "service/ReportDataJson.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <span>

namespace {

template <typename TRecord> struct TField
{
    const char* Name;
    QString TRecord::*Member;
};

using TSystem = TK7180_Data_SystemSettings;
using TMotor = TK7180_Data_MotorSettings;
using TIPort = TK7180_Data_PosIPort;
using TWPort = TK7180_Data_PosWPort;
using TRack = TK7180_Data_Rack;

const TField<TSystem> SystemFields[] = {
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

const TField<TMotor> MotorFields[] = {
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

const TField<TIPort> IPortFields[] = {
    {"u32_IPort_Depth_NI", &TIPort::u32_IPort_Depth_NI},
    {"u32_IPort_Depth_NA", &TIPort::u32_IPort_Depth_NA},
    {"u16_IPort_PosX", &TIPort::u16_IPort_PosX},
    {"u16_IPort_PosY", &TIPort::u16_IPort_PosY},
};

const TField<TWPort> WPortFields[] = {
    {"u32_WPort_Depth_NI", &TWPort::u32_WPort_Depth_NI},
    {"u32_WPort_Depth_NA", &TWPort::u32_WPort_Depth_NA},
    {"u16_WPort_PosX", &TWPort::u16_WPort_PosX},
    {"u16_WPort_PosY", &TWPort::u16_WPort_PosY},
};

const TField<TRack> RackFields[] = {
    {"u32_Depth_NI", &TRack::u32_Depth_NI}, {"u32_Depth_NA", &TRack::u32_Depth_NA},
    {"u16_Start_X", &TRack::u16_Start_X},   {"u16_Start_Y", &TRack::u16_Start_Y},
    {"u16_End_X", &TRack::u16_End_X},       {"u16_End_Y", &TRack::u16_End_Y},
    {"u16_NumX", &TRack::u16_NumX},         {"u16_NumY", &TRack::u16_NumY},
};

template <typename TRecord>
QJsonObject RecordObject(const TRecord& record, std::span<const TField<TRecord>> fields)
{
    QJsonObject object;
    for (const TField<TRecord>& field : fields)
        object.insert(QLatin1String(field.Name), record.*field.Member);
    return object;
}

struct TDetectorField
{
    const char* Name;
    QString TK6040_Params::*Shown;
    QString TK6040_Params::TRaw::*Raw;
};

const TDetectorField DetectorFields[] = {
    {"u16_DAC_Offset_Zero_1", &TK6040_Params::u16_DAC_Offset_Zero_1,
     &TK6040_Params::TRaw::u16_DAC_Offset_Zero_1},
    {"u16_DAC_Offset_Zero_2", &TK6040_Params::u16_DAC_Offset_Zero_2,
     &TK6040_Params::TRaw::u16_DAC_Offset_Zero_2},
    {"u16_DAC_Offset_Span_1", &TK6040_Params::u16_DAC_Offset_Span_1,
     &TK6040_Params::TRaw::u16_DAC_Offset_Span_1},
    {"u16_DAC_Offset_Span_2", &TK6040_Params::u16_DAC_Offset_Span_2,
     &TK6040_Params::TRaw::u16_DAC_Offset_Span_2},
    {"u16_Integration_Time", &TK6040_Params::u16_Integration_Time,
     &TK6040_Params::TRaw::u16_Integration_Time},
    {"u16_FilterWL", &TK6040_Params::u16_FilterWL, &TK6040_Params::TRaw::u16_FilterWL},
    {"u32_Runtime_D2", &TK6040_Params::u32_Runtime_D2, &TK6040_Params::TRaw::u32_Runtime_D2},
    {"u32_Ignitions_D2", &TK6040_Params::u32_Ignitions_D2, &TK6040_Params::TRaw::u32_Ignitions_D2},
    {"u32_Energy_D2", &TK6040_Params::u32_Energy_D2, &TK6040_Params::TRaw::u32_Energy_D2},
};

template <std::size_t N> QJsonArray Bits(const std::array<bool, N>& bits, std::size_t count)
{
    QJsonArray array;
    for (std::size_t i = 0; i < count && i < N; ++i)
        array.append(bits[i]);
    return array;
}

QJsonObject IdentityObject(const TCommon_Data_DeviceData& record, const QStringList& unread)
{
    QJsonObject identity;
    const std::pair<const char*, QString TCommon_Data_DeviceData::*> texts[] = {
        {"ManufacturerDeviceID", &TCommon_Data_DeviceData::ManufacturerDeviceID},
        {"ManufacturerID", &TCommon_Data_DeviceData::ManufacturerID},
        {"OEMDeviceID", &TCommon_Data_DeviceData::OEMDeviceID},
        {"OEMID", &TCommon_Data_DeviceData::OEMID},
        {"Serial", &TCommon_Data_DeviceData::Serial},
        {"Version", &TCommon_Data_DeviceData::Version},
    };
    for (const auto& [name, member] : texts) {
        if (!unread.contains(QLatin1String(name)))
            identity.insert(QLatin1String(name), record.*member);
    }
    // Element 9 of the device class has no register bit behind it.
    if (!unread.contains(QLatin1String("DeviceClass")))
        identity.insert(QStringLiteral("DeviceClass"), Bits(record.DeviceClass, 9));
    if (!unread.contains(QLatin1String("Options")))
        identity.insert(QStringLiteral("Options"), Bits(record.Options, 8));
    return identity;
}

} // namespace

QByteArray ReportDataJson(const TReportData& data, TActiveInstrument kind, const QStringList& unread)
{
    QJsonObject root;
    root.insert(QStringLiteral("simulated"), data.Simulated);
    root.insert(QStringLiteral("identity"), IdentityObject(data.DeviceData, unread));
    if (kind == aiK6040) {
        QJsonObject detector;
        QJsonObject raw;
        for (const TDetectorField& field : DetectorFields) {
            if (!(data.K6040Params.*field.Shown).isEmpty())
                detector.insert(QLatin1String(field.Name), data.K6040Params.*field.Shown);
            if (!(data.K6040Params.Raw.*field.Raw).isEmpty())
                raw.insert(QLatin1String(field.Name), data.K6040Params.Raw.*field.Raw);
        }
        detector.insert(QStringLiteral("raw"), raw);
        root.insert(QStringLiteral("detector"), detector);
        const TK6040_Scan& scan = data.K6040Scan;
        if (!scan.RefData.isEmpty() || !scan.SignalData.isEmpty() || scan.View) {
            QJsonObject scanObject;
            scanObject.insert(QStringLiteral("RefData"), QJsonArray::fromStringList(scan.RefData));
            scanObject.insert(QStringLiteral("SignalData"), QJsonArray::fromStringList(scan.SignalData));
            if (scan.View) {
                QJsonObject view;
                view.insert(QStringLiteral("x"), QJsonArray{scan.View->XMin, scan.View->XMax});
                view.insert(QStringLiteral("y"), QJsonArray{scan.View->YMin, scan.View->YMax});
                scanObject.insert(QStringLiteral("view"), view);
            }
            root.insert(QStringLiteral("scan"), scanObject);
        }
    } else if (kind == aiK7290) {
        const TK7290ReportRecords& records = data.K7290;
        QJsonObject autosampler;
        autosampler.insert(QStringLiteral("K7180_Data_SystemSettings"),
                           RecordObject<TSystem>(records.SystemSettings, SystemFields));
        autosampler.insert(QStringLiteral("K7180_Data_MotorSettings"),
                           RecordObject<TMotor>(records.MotorSettings, MotorFields));
        autosampler.insert(QStringLiteral("K7180_Data_PosIPort"),
                           RecordObject<TIPort>(records.PosIPort, IPortFields));
        autosampler.insert(QStringLiteral("K7180_Data_PosWPort"),
                           RecordObject<TWPort>(records.PosWPort, WPortFields));
        autosampler.insert(QStringLiteral("K7180_Data_VarPos"),
                           RecordObject<TIPort>(records.VarPos, IPortFields));
        autosampler.insert(QStringLiteral("K7180_Data_Rack1"),
                           RecordObject<TRack>(records.Rack1, RackFields));
        autosampler.insert(QStringLiteral("K7180_Data_Rack2"),
                           RecordObject<TRack>(records.Rack2, RackFields));
        root.insert(QStringLiteral("autosampler"), autosampler);
    }
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}
