// The autosampler's part of a report data file: "autosampler", the controller's records that the protocol
// prints, record by record and field by field, each field the register text as the panel stores it.
#include "reports/ReportData.h"

#include "autosampler/core/K7180RecordFields.h"

#include <QJsonObject>

#include <span>

namespace {

// Ties one record's key inside the "autosampler" object to the member of TK7290ReportRecords it
// fills. ReadRecord uses the same field list twice: as the keys allowed in the JSON object and as
// the members to write.
template <typename TRecord> struct TRecordReader
{
    const char* Name;
    // A pointer to a member, so one ReadRecord template can fill any of the records held in
    // TK7290ReportRecords.
    TRecord TK7290ReportRecords::*Record;
    std::span<const TK7180RecordField<TRecord>> Fields;
};

using TSystem = TK7180_Data_SystemSettings;
using TMotor = TK7180_Data_MotorSettings;
using TIPort = TK7180_Data_PosIPort;
using TWPort = TK7180_Data_PosWPort;
using TRack = TK7180_Data_Rack;

const char AutosamplerKey[] = "autosampler";

// An absent key and an explicit JSON null are treated alike. Callers skip such a value, so
// whatever the record already held is left as it was.
bool IsMissing(const QJsonValue& value)
{
    return value.isUndefined() || value.isNull();
}

// A 16-bit register is held as 4 digits, a 32-bit one as 8; "" is a register never read.
int DigitsOf(const char* field)
{
    // The width comes only from the field name's prefix. For example, "u32_Runtime_D2" gets 8
    // digits, while "u16_NumX" or any name without "u32_" gets 4.
    return QLatin1String(field).startsWith(QLatin1String("u32_")) ? 8 : 4;
}

// Checks one record object, rejects unknown keys, then writes each field that is present. On a bad
// field it returns false with error set. Fields written before that one in the same record keep
// their new text.
template <typename TRecord>
bool ReadRecord(const QJsonValue& value, const TRecordReader<TRecord>& reader, TK7290ReportRecords& records,
                QString& error)
{
    // For example, "autosampler.K7180_Data_Rack1". This prefixes every error message about this
    // record.
    const QString where =
        QStringLiteral("%1.%2").arg(QLatin1String(AutosamplerKey), QLatin1String(reader.Name));
    if (!value.isObject()) {
        error = QStringLiteral("%1 must be a JSON object").arg(where);
        return false;
    }
    const QJsonObject object = value.toObject();
    QStringList known;
    for (const TK7180RecordField<TRecord>& field : reader.Fields)
        known << QLatin1String(field.Name);
    // The key check runs before any field is written. An unexpected or misspelled key therefore
    // leaves the whole record untouched.
    if (!OnlyKnownJsonKeys(object, known, where, error))
        return false;
    TRecord& record = records.*reader.Record;
    for (const TK7180RecordField<TRecord>& field : reader.Fields) {
        const QJsonValue text = object.value(QLatin1String(field.Name));
        if (IsMissing(text))
            continue;
        const int digits = DigitsOf(field.Name);
        // A number or a bool fails here just as a string that IsRegisterDigits rejects for this
        // width does. The error names the field and the width.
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
        // For example, "1a" in a 16-bit field is stored as "001A", and "abc" in a 32-bit field as
        // "00000ABC". An empty text is stored as a null QString, which marks a register never
        // read.
        record.*field.Member =
            digitsGiven.isEmpty() ? QString() : digitsGiven.rightJustified(digits, QLatin1Char('0'));
    }
    return true;
}

} // namespace

// The single top-level key this reader owns.
QStringList AutosamplerJsonKeys()
{
    return {QLatin1String(AutosamplerKey)};
}

// Reads the optional "autosampler" object into data.K7290. If the key is absent or null, it
// returns true and leaves data unchanged.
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
                                        K7180SystemFields};
    const TRecordReader<TMotor> motor{"K7180_Data_MotorSettings", &TK7290ReportRecords::MotorSettings,
                                      K7180MotorFields};
    const TRecordReader<TIPort> iport{"K7180_Data_PosIPort", &TK7290ReportRecords::PosIPort,
                                      K7180IPortFields};
    const TRecordReader<TWPort> wport{"K7180_Data_PosWPort", &TK7290ReportRecords::PosWPort,
                                      K7180WPortFields};
    // The needle-service record uses the injection-port type and field list. Its JSON object
    // therefore carries the same field names as "K7180_Data_PosIPort".
    const TRecordReader<TIPort> service{"K7180_Data_VarPos", &TK7290ReportRecords::VarPos, K7180IPortFields};
    const TRecordReader<TRack> rack1{"K7180_Data_Rack1", &TK7290ReportRecords::Rack1, K7180RackFields};
    const TRecordReader<TRack> rack2{"K7180_Data_Rack2", &TK7290ReportRecords::Rack2, K7180RackFields};

    const QStringList known{QLatin1String(system.Name),  QLatin1String(motor.Name),
                            QLatin1String(iport.Name),   QLatin1String(wport.Name),
                            QLatin1String(service.Name), QLatin1String(rack1.Name),
                            QLatin1String(rack2.Name)};
    // Unknown record names fail here, before any record has been read.
    if (!OnlyKnownJsonKeys(records, known, QLatin1String(AutosamplerKey), error))
        return false;
    // A generic lambda, so the one call works for each TRecordReader type. A missing or null
    // record is skipped and counts as success.
    auto read = [&](const auto& reader) {
        const QJsonValue value = records.value(QLatin1String(reader.Name));
        return IsMissing(value) || ReadRecord(value, reader, data.K7290, error);
    };
    // The && chain stops at the first record that fails, in this order, leaving that record's
    // error in place. Records read earlier stay written to data.K7290.
    return read(system) && read(motor) && read(iport) && read(wport) && read(service) && read(rack1) &&
           read(rack2);
}
