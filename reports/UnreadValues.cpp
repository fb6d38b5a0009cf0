// The values each protocol prints: for every printed label the register behind it and the record field
// that holds its value, in the order the page draws them. The labels are those of the instrument
// information (ReportPage.cpp) and of the sections (ReportK6040.cpp, ReportK7290.cpp).
#include "reports/UnreadValues.h"

#include <algorithm>
#include <span>

namespace {

template <typename TRecord> struct TPrinted
{
    const char* Register;
    const char* Label;       // as printed, colons and all
    QString TRecord::*Field; // nullptr: a bit set, which has no empty state
};

using TIdentity = TCommon_Data_DeviceData;

// The option boxes are printed for the autosampler and the detector only.
const TPrinted<TIdentity> IdentityValues[] = {
    {"ManufacturerID", "Manufacturer ID:", &TIdentity::ManufacturerID},
    {"ManufacturerDeviceID", "Device ID:", &TIdentity::ManufacturerDeviceID},
    {"OEMID", "OEM ID:", &TIdentity::OEMID},
    {"OEMDeviceID", "OEM Device ID:", &TIdentity::OEMDeviceID},
    {"DeviceClass", "DeviceClass:", nullptr},
    {"Serial", "Serial:", &TIdentity::Serial},
    {"Version", "Firmware Version:", &TIdentity::Version},
    {"Options", "Options:", nullptr},
};

const TPrinted<TK6040_Params> DetectorValues[] = {
    {"u16_DAC_Offset_Zero_1", "Offset-0 (Channel-1):", &TK6040_Params::u16_DAC_Offset_Zero_1},
    {"u16_DAC_Offset_Span_1", "Offset-Span (Channel-1)", &TK6040_Params::u16_DAC_Offset_Span_1},
    {"u16_DAC_Offset_Zero_2", "Offset-0 (Channel-2):", &TK6040_Params::u16_DAC_Offset_Zero_2},
    {"u16_DAC_Offset_Span_2", "Offset-Span (Channel-2):", &TK6040_Params::u16_DAC_Offset_Span_2},
    {"u16_Integration_Time", "Integration Time:", &TK6040_Params::u16_Integration_Time},
    {"u16_FilterWL", "Cut-Off Filter Wavelength:", &TK6040_Params::u16_FilterWL},
    {"u32_Runtime_D2", "D2-Lamp Runtime:", &TK6040_Params::u32_Runtime_D2},
    {"u32_Ignitions_D2", "D2-Lamp Ignitions:", &TK6040_Params::u32_Ignitions_D2},
    {"u32_Energy_D2", "D2-Lamp Energy:", &TK6040_Params::u32_Energy_D2},
};

using TSystem = TK7180_Data_SystemSettings;
using TMotor = TK7180_Data_MotorSettings;
using TIPort = TK7180_Data_PosIPort;
using TWPort = TK7180_Data_PosWPort;
using TRack = TK7180_Data_Rack;

const TPrinted<TSystem> SystemValues[] = {
    {"u32_VialSensorDepth", "Vial-Sensor Depth:", &TSystem::u32_VialSensorDepth},
    {"u16_AirSegment", "Air Segment:", &TSystem::u16_AirSegment},
    {"u16_Liquid_WaitTime", "Liquid Wait-Time:", &TSystem::u16_Liquid_WaitTime},
    {"u16_TransferSegment", "Transfer Segment:", &TSystem::u16_TransferSegment},
    {"u16_ExtraVolume", "Extra Volume:", &TSystem::u16_ExtraVolume},
    {"u16_ImpulseLength", "Impulse Length:", &TSystem::u16_ImpulseLength},
    {"u16_SampleLoop", "Sample Loop:", &TSystem::u16_SampleLoop},
    {"u16_VialSensor", "Vial Sensor:", &TSystem::u16_VialSensor},
    {"u16_SyringeType", "Syringe Type:", &TSystem::u16_SyringeType},
    {"u16_AvailRackNum", "Avail. Rack-#:", &TSystem::u16_AvailRackNum},
};

const TPrinted<TMotor> AccelerationValues[] = {
    {"u16_Acc_Motor_X", "X-Axis:", &TMotor::u16_Acc_Motor_X},
    {"u16_Acc_Motor_Y", "Y-Axis:", &TMotor::u16_Acc_Motor_Y},
    {"u16_Acc_Motor_Syringe", "Syringe:", &TMotor::u16_Acc_Motor_S},
    {"u16_Acc_Motor_AirNeedle", "A-Needle:", &TMotor::u16_Acc_Motor_NA},
    {"u16_Acc_Motor_InjectionNeedle", "I-Needle:", &TMotor::u16_Acc_Motor_NI},
    {"u16_Acc_Motor_SyringeValve", "S-Valve:", &TMotor::u16_Acc_Motor_VS},
    {"u16_Acc_Motor_InjectionValve", "I-Valve:", &TMotor::u16_Acc_Motor_VI},
};

const TPrinted<TMotor> SpeedValues[] = {
    {"u16_Speed_Motor_X", "X-Axis:", &TMotor::u16_Speed_Motor_X},
    {"u16_Speed_Motor_Y", "Y-Axis:", &TMotor::u16_Speed_Motor_Y},
    {"u16_Speed_Motor_Syringe", "Syringe:", &TMotor::u16_Speed_Motor_S},
    {"u16_Speed_Motor_AirNeedle", "A-Needle:", &TMotor::u16_Speed_Motor_NA},
    {"u16_Speed_Motor_InjectionNeedle", "I-Needle:", &TMotor::u16_Speed_Motor_NI},
    {"u16_Speed_Motor_SyringeValve", "S-Valve:", &TMotor::u16_Speed_Motor_VS},
    {"u16_Speed_Motor_InjectionValve", "I-Valve:", &TMotor::u16_Speed_Motor_VI},
};

const TPrinted<TMotor> StepModeValues[] = {
    {"u16_StepMode_Motor_X", "X-Axis:", &TMotor::u16_StepMode_Motor_X},
    {"u16_StepMode_Motor_Y", "Y-Axis:", &TMotor::u16_StepMode_Motor_Y},
    {"u16_StepMode_Motor_Syringe", "Syringe:", &TMotor::u16_StepMode_Motor_S},
    {"u16_StepMode_Motor_AirNeedle", "A-Needle:", &TMotor::u16_StepMode_Motor_NA},
    {"u16_StepMode_Motor_InjectionNeedle", "I-Needle:", &TMotor::u16_StepMode_Motor_NI},
    {"u16_StepMode_Motor_SyringeValve", "S-Valve:", &TMotor::u16_StepMode_Motor_VS},
    {"u16_StepMode_Motor_InjectionValve", "I-Valve:", &TMotor::u16_StepMode_Motor_VI},
};

const TPrinted<TIPort> InjectionPortValues[] = {
    {"u32_IPort_Depth_NI", "I-Needle::", &TIPort::u32_IPort_Depth_NI},
    {"u32_IPort_Depth_NA", "A-Needle::", &TIPort::u32_IPort_Depth_NA},
    {"u16_IPort_PosX", "X-Axis:", &TIPort::u16_IPort_PosX},
    {"u16_IPort_PosY", "Y-Axis:", &TIPort::u16_IPort_PosY},
};

const TPrinted<TWPort> WashPortValues[] = {
    {"u32_WPort_Depth_NI", "I-Needle::", &TWPort::u32_WPort_Depth_NI},
    {"u32_WPort_Depth_NA", "A-Needle::", &TWPort::u32_WPort_Depth_NA},
    {"u16_WPort_PosX", "X-Axis:", &TWPort::u16_WPort_PosX},
    {"u16_WPort_PosY", "Y-Axis:", &TWPort::u16_WPort_PosY},
};

// The variable position serves as the needle service position; its record has the injection port's fields.
const TPrinted<TIPort> NeedleServiceValues[] = {
    {"u32_VPos_Depth_NI", "I-Needle::", &TIPort::u32_IPort_Depth_NI},
    {"u32_VPos_Depth_NA", "A-Needle::", &TIPort::u32_IPort_Depth_NA},
    {"u16_VPos_PosX", "X-Axis:", &TIPort::u16_IPort_PosX},
    {"u16_VPos_PosY", "Y-Axis:", &TIPort::u16_IPort_PosY},
};

const TPrinted<TRack> Rack1Values[] = {
    {"u32_Rack1_Depth_NI", "I-Needle::", &TRack::u32_Depth_NI},
    {"u32_Rack1_Depth_NA", "A-Needle::", &TRack::u32_Depth_NA},
    {"u16_Rack1_Start_X", "Start-X:", &TRack::u16_Start_X},
    {"u16_Rack1_Start_Y", "Start-Y:", &TRack::u16_Start_Y},
    {"u16_Rack1_End_X", "End-X:", &TRack::u16_End_X},
    {"u16_Rack1_End_Y", "End-Y:", &TRack::u16_End_Y},
    {"u16_Rack1_NumX", "Num-X:", &TRack::u16_NumX},
    {"u16_Rack1_NumY", "Num-Y:", &TRack::u16_NumY},
};

const TPrinted<TRack> Rack2Values[] = {
    {"u32_Rack2_Depth_NI", "I-Needle::", &TRack::u32_Depth_NI},
    {"u32_Rack2_Depth_NA", "A-Needle::", &TRack::u32_Depth_NA},
    {"u16_Rack2_Start_X", "Start-X:", &TRack::u16_Start_X},
    {"u16_Rack2_Start_Y", "Start-Y:", &TRack::u16_Start_Y},
    {"u16_Rack2_End_X", "End-X:", &TRack::u16_End_X},
    {"u16_Rack2_End_Y", "End-Y:", &TRack::u16_End_Y},
    {"u16_Rack2_NumX", "Num-X:", &TRack::u16_NumX},
    {"u16_Rack2_NumY", "Num-Y:", &TRack::u16_NumY},
};

QString Caption(const char* label, const char* section)
{
    QString caption = QLatin1String(label);
    while (caption.endsWith(QLatin1Char(':')))
        caption.chop(1);
    if (section)
        caption += QStringLiteral(" (%1)").arg(QLatin1String(section));
    return caption;
}

template <typename TRecord>
void Append(QList<TPrintedValue>& values, const TRecord& record, std::span<const TPrinted<TRecord>> rows,
            const char* section = nullptr)
{
    for (const TPrinted<TRecord>& row : rows)
        values.append(
            {QLatin1String(row.Register), Caption(row.Label, section), !(record.*row.Field).isEmpty()});
}

// Every panel reads the identity as one group: when none of it holds a value, the bit sets were not read
// either, although their unchecked boxes look like bits read as 0.
bool IdentityNeverRead(const TIdentity& identity)
{
    for (const TPrinted<TIdentity>& row : IdentityValues) {
        if (row.Field && !(identity.*row.Field).isEmpty())
            return false;
    }
    const auto anySet = [](const auto& bits) {
        return std::find(bits.begin(), bits.end(), true) != bits.end();
    };
    return !anySet(identity.DeviceClass) && !anySet(identity.Options);
}

void AppendIdentity(QList<TPrintedValue>& values, TActiveInstrument instrument, const TReportData& data)
{
    const bool neverRead = IdentityNeverRead(data.DeviceData);
    for (const TPrinted<TIdentity>& row : IdentityValues) {
        const QString name = QLatin1String(row.Register);
        if (name == QLatin1String("Options") && instrument == aiK2040)
            continue;
        const bool read = row.Field ? !(data.DeviceData.*row.Field).isEmpty()
                                    : !neverRead && !data.UnreadRegisters.contains(name);
        values.append({name, Caption(row.Label, nullptr), read});
    }
}

// A scan without points, or with a point whose block brought no value, was not read whole.
bool ScanRead(const TK6040_Scan& scan)
{
    for (const QStringList* list : {&scan.RefData, &scan.SignalData}) {
        if (list->isEmpty() || list->contains(QString()))
            return false;
    }
    return true;
}

} // namespace

QList<TPrintedValue> PrintedValues(TActiveInstrument instrument, const TReportData& data)
{
    QList<TPrintedValue> values;
    AppendIdentity(values, instrument, data);
    switch (instrument) {
    case aiK6040:
        Append<TK6040_Params>(values, data.K6040Params, DetectorValues);
        values.append({QString(), QStringLiteral("Spectrum Scan"), ScanRead(data.K6040Scan)});
        break;
    case aiK7290: {
        const TK7290ReportRecords& r = data.K7290;
        Append<TSystem>(values, r.SystemSettings, SystemValues);
        Append<TMotor>(values, r.MotorSettings, AccelerationValues, "Motor Acceleration");
        Append<TMotor>(values, r.MotorSettings, SpeedValues, "Motor Speed");
        Append<TMotor>(values, r.MotorSettings, StepModeValues, "Motor Step-Mode");
        Append<TIPort>(values, r.PosIPort, InjectionPortValues, "Injection Port");
        Append<TWPort>(values, r.PosWPort, WashPortValues, "Wash Port");
        Append<TIPort>(values, r.VarPos, NeedleServiceValues, "Needle Service");
        Append<TRack>(values, r.Rack1, Rack1Values, "Vial Rack-1");
        Append<TRack>(values, r.Rack2, Rack2Values, "Vial Rack-2");
        break;
    }
    case aiK2040:
        break;
    }
    return values;
}

QStringList UnreadValues(TActiveInstrument instrument, const TReportData& data,
                         const QStringList& failedRegisters)
{
    QStringList captions;
    for (const TPrintedValue& value : PrintedValues(instrument, data)) {
        if (!value.Read || (!value.Register.isEmpty() && failedRegisters.contains(value.Register)))
            captions << value.Caption;
    }
    return captions;
}

QString UnreadValuesText(const QStringList& captions)
{
    if (captions.isEmpty())
        return {};
    const QString list = captions.join(QLatin1String(", "));
    if (captions.size() == 1)
        return QStringLiteral("1 value on this protocol was not read from the instrument: %1").arg(list);
    return QStringLiteral("%1 values on this protocol were not read from the instrument: %2")
        .arg(captions.size())
        .arg(list);
}
