/*
 * Turns a TReportData into an indented JSON document. It always holds a "simulated" flag and an
 * "identity" object, then a "detector" section (and possibly "scan") for the K6040, an
 * "autosampler" section for the K7290, and nothing more for any other kind. RecordObject turns one
 * record into an object by walking a field table of member pointers, Bits copies the leading flags
 * of a bool array, and IdentityObject drops every key named in `unread`. The unread list affects
 * only the identity keys.
 */
#include "service/ReportDataJson.h"

#include "autosampler/core/K7180RecordFields.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <span>

namespace {

using TSystem = TK7180_Data_SystemSettings;
using TMotor = TK7180_Data_MotorSettings;
using TIPort = TK7180_Data_PosIPort;
using TWPort = TK7180_Data_PosWPort;
using TRack = TK7180_Data_Rack;

// The field table fixes both the key names and the values, each read through the entry's member
// pointer; an empty table gives an empty object, and a repeated name keeps the later value because
// QJsonObject::insert replaces.
template <typename TRecord>
QJsonObject RecordObject(const TRecord& record, std::span<const TK7180RecordField<TRecord>> fields)
{
    QJsonObject object;
    for (const TK7180RecordField<TRecord>& field : fields)
        object.insert(QLatin1String(field.Name), record.*field.Member);
    return object;
}

// The loop stops at whichever is smaller, `count` or N, so a count above the array size never
// reads past it: N = 8 with count 9 gives 8 entries.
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
    // The key names equal the register names, so the same strings serve as JSON keys and as
    // lookups in `unread`.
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
    // Options contributes its first 8 flags, and only when the Options register was read.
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
    // The identity section is written for every kind, while only the K6040 and K7290 get an
    // instrument section.
    if (kind == aiK6040) {
        QJsonObject detector;
        QJsonObject raw;
        // Each parameter field names both a shown-text member and a raw-text member, so both
        // objects use the same keys; empty strings are skipped, so only filled parameters appear.
        for (const TK6040ParamField& field : K6040ParamFields) {
            if (!(data.K6040Params.*field.Shown).isEmpty())
                detector.insert(QLatin1String(field.Field), data.K6040Params.*field.Shown);
            if (!(data.K6040Params.Raw.*field.Raw).isEmpty())
                raw.insert(QLatin1String(field.Field), data.K6040Params.Raw.*field.Raw);
        }
        // The "raw" object is inserted even when every raw text was empty.
        detector.insert(QStringLiteral("raw"), raw);
        root.insert(QStringLiteral("detector"), detector);
        const TK6040_Scan& scan = data.K6040Scan;
        // The scan section appears when there is reference data, signal data or a view; in that
        // case both data arrays are written, even if one of them is empty.
        if (!scan.RefData.isEmpty() || !scan.SignalData.isEmpty() || scan.View) {
            QJsonObject scanObject;
            scanObject.insert(QStringLiteral("RefData"), QJsonArray::fromStringList(scan.RefData));
            scanObject.insert(QStringLiteral("SignalData"), QJsonArray::fromStringList(scan.SignalData));
            if (scan.View) {
                QJsonObject view;
                // Each axis becomes a two-element array in the order [min, max].
                view.insert(QStringLiteral("x"), QJsonArray{scan.View->XMin, scan.View->XMax});
                view.insert(QStringLiteral("y"), QJsonArray{scan.View->YMin, scan.View->YMax});
                scanObject.insert(QStringLiteral("view"), view);
            }
            root.insert(QStringLiteral("scan"), scanObject);
        }
    } else if (kind == aiK7290) {
        // The K7290 kind is written from K7180 record tables.
        const TK7290ReportRecords& records = data.K7290;
        QJsonObject autosampler;
        autosampler.insert(QStringLiteral("K7180_Data_SystemSettings"),
                           RecordObject<TSystem>(records.SystemSettings, K7180SystemFields));
        autosampler.insert(QStringLiteral("K7180_Data_MotorSettings"),
                           RecordObject<TMotor>(records.MotorSettings, K7180MotorFields));
        autosampler.insert(QStringLiteral("K7180_Data_PosIPort"),
                           RecordObject<TIPort>(records.PosIPort, K7180IPortFields));
        autosampler.insert(QStringLiteral("K7180_Data_PosWPort"),
                           RecordObject<TWPort>(records.PosWPort, K7180WPortFields));
        // VarPos uses the injection-port record type and field table, and both racks share the
        // rack table.
        autosampler.insert(QStringLiteral("K7180_Data_VarPos"),
                           RecordObject<TIPort>(records.VarPos, K7180IPortFields));
        autosampler.insert(QStringLiteral("K7180_Data_Rack1"),
                           RecordObject<TRack>(records.Rack1, K7180RackFields));
        autosampler.insert(QStringLiteral("K7180_Data_Rack2"),
                           RecordObject<TRack>(records.Rack2, K7180RackFields));
        root.insert(QStringLiteral("autosampler"), autosampler);
    }
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}
