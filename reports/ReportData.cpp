/*
 * Builds the data a report prints, either from the global records the panels last filled or from a
 * report data file. ReadReportJson parses the JSON, checks the top-level keys against its own and
 * the detector's and autosampler's lists, reads "simulated" and the identity, names absent bit
 * sets, then hands the rest to ReadDetectorJson and ReadAutosamplerJson and looks for repeated
 * keys last. Every reader stops at the first problem with a one-line `error`, and ReadReportJson
 * then returns nothing, so a file is taken whole or not at all.
 */
#include "reports/ReportData.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QStringList>

#include <vector>

#include "util/StrUtils.h"

// Date keeps its default of today and UnreadRegisters stays empty.
TReportData CurrentReportData(bool simulated)
{
    TReportData data;
    data.DeviceData = Common_Data_DeviceData;
    data.Simulated = simulated;
    data.K6040Params = K6040_Params_Data;
    data.K6040Scan = K6040_Scan_Data;
    data.K7290 = TK7290ReportRecords{K7180_Data_SystemSettings, K7180_Data_MotorSettings, K7180_Data_PosIPort,
                                     K7180_Data_PosWPort,       K7180_Data_VarPos,        K7180_Data_Rack1,
                                     K7180_Data_Rack2};
    return data;
}

// Why `text` cannot go on the printed protocol, empty when it can. The protocol's fonts and the
// instruments' 8-bit registers carry Latin-1 only; control characters have no place on paper, and
// bidirectional controls (U+202E turns "00012" into "21000") fall outside Latin-1 too.
QString ReportTextProblem(const QString& text)
{
    // Walks UTF-16 units: any surrogate or unit above 0xFF is refused, and a valid high/low pair
    // is first combined so the message names the whole code point; a lone surrogate names its own
    // unit. A euro sign gives "holds U+20AC", while a Latin-1 letter such as 0xE9 passes.
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c.isSurrogate() || c.unicode() > 0xFF) {
            char32_t code = c.unicode();
            if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
                code = QChar::surrogateToUcs4(c, text[i + 1]);
            return QStringLiteral("holds U+%1, which the protocol cannot print (Latin-1 text only)")
                .arg(QString::number(code, 16).toUpper().rightJustified(4, QLatin1Char('0')));
        }
        // Reached only for units up to 0xFF; the escape is two lowercase hex digits, so a unit
        // 0x1B reads as \x1b.
        if (IsControlChar(c))
            return QStringLiteral("holds the control character \\x%1")
                .arg(int(c.unicode()), 2, 16, QLatin1Char('0'));
    }
    // Empty means the text may be printed; an empty text passes as well.
    return {};
}

bool OnlyKnownJsonKeys(const QJsonObject& object, const QStringList& known, const QString& where,
                       QString& error)
{
    // Stops at the first unknown key in the order object.keys() yields, so one message names one
    // key.
    for (const QString& key : object.keys()) {
        if (!known.contains(key)) {
            error = QStringLiteral("%1unknown key \"%2\" (known: %3)")
                        .arg(where.isEmpty() ? QString() : where + QStringLiteral(": "), Printable(key),
                             known.join(QLatin1String(", ")));
            return false;
        }
    }
    return true;
}

bool IsRegisterDigits(const QString& text, int fewest, int most)
{
    // The size test runs first, so an empty text passes only when `fewest` is 0; any other text
    // must pass IsHexText.
    return text.size() >= fewest && text.size() <= most && (text.isEmpty() || IsHexText(text));
}

namespace {

// The first key that an object of `json` (valid JSON) holds twice, and where: the JSON reader keeps only the
// last value of a key, so the rest would go unread.
std::optional<std::pair<QString, qsizetype>> RepeatedKey(const QByteArray& json)
{
    // One entry per open object or array: whether it is an object, whether the next string there
    // is a key, and the keys already seen at that level.
    struct TLevel
    {
        bool IsObject = false;
        bool KeyNext = false;
        QSet<QString> Keys;
    };
    std::vector<TLevel> levels;
    // A byte-wise scan that relies on the JSON having parsed already, so only quotes, brackets and
    // commas outside strings need tracking.
    for (qsizetype i = 0; i < json.size(); ++i) {
        const char c = json[i];
        if (c == '"') {
            const qsizetype start = i;
            // A backslash skips the byte after it, so an escaped quote does not end the string; on
            // exit i is at the closing quote.
            for (++i; i < json.size() && json[i] != '"'; ++i) {
                if (json[i] == '\\')
                    ++i;
            }
            // Strings that are values, and all strings in arrays, are not keys.
            if (levels.empty() || !levels.back().KeyNext)
                continue;
            levels.back().KeyNext = false;
            // The key as the reader decodes it, escapes and all.
            const QString key =
                QJsonDocument::fromJson('[' + json.mid(start, i + 1 - start) + ']').array().at(0).toString();
            // For {"a":1,"a":2} the second key starts at byte 7, so this returns ("a", 7).
            if (levels.back().Keys.contains(key))
                return std::pair(key, start);
            levels.back().Keys.insert(key);
        } else if (c == '{' || c == '[') {
            // An object expects a key right after its brace; an array never does.
            levels.push_back({c == '{', c == '{', {}});
        } else if (c == '}' || c == ']') {
            if (!levels.empty())
                levels.pop_back();
        } else if (c == ',' && !levels.empty() && levels.back().IsObject) {
            // A comma in an object means a key follows; commas in arrays change nothing.
            levels.back().KeyNext = true;
        }
    }
    return std::nullopt;
}

// A bit set as the register text that was read ("0021") or as the record's array of flags.
template <std::size_t N>
bool ReadBits(const QJsonValue& value, std::size_t usable, const QString& name, std::array<bool, N>& bits,
              QString& error)
{
    // Built up front because every kind of failure below reports the same message.
    const QString expected =
        QStringLiteral("%1 must be a register text of 1 to 4 hex digits or an array of at most "
                       "%2 booleans")
            .arg(name)
            .arg(usable);
    if (value.isString()) {
        if (!IsRegisterDigits(value.toString(), 1, 4)) {
            error = expected;
            return false;
        }
        // At most 4 hex digits, so the word fits 16 bits and bit i fills element i: "0021" is 0x21
        // and sets elements 0 and 5, clearing the others below `usable`; elements from `usable` on
        // are left as they were.
        const uint word = value.toString().toUInt(nullptr, 16);
        for (std::size_t i = 0; i < usable; ++i)
            bits[i] = (word >> i) & 1U;
        return true;
    }
    if (value.isArray()) {
        const QJsonArray array = value.toArray();
        // A shorter array is allowed; elements past its end keep what the record held before.
        if (static_cast<std::size_t>(array.size()) > usable) {
            error = expected;
            return false;
        }
        for (qsizetype i = 0; i < array.size(); ++i) {
            if (!array[i].isBool()) {
                error = expected;
                return false;
            }
            bits[static_cast<std::size_t>(i)] = array[i].toBool();
        }
        return true;
    }
    error = expected;
    return false;
}

bool ReadIdentity(const QJsonObject& identity, TCommon_Data_DeviceData& record, QString& error)
{
    // Member pointers let one loop check and store every text field of the identity.
    struct TTextField
    {
        const char* name;
        QString TCommon_Data_DeviceData::*field;
    };
    static const TTextField texts[] = {
        {"ManufacturerDeviceID", &TCommon_Data_DeviceData::ManufacturerDeviceID},
        {"ManufacturerID", &TCommon_Data_DeviceData::ManufacturerID},
        {"OEMDeviceID", &TCommon_Data_DeviceData::OEMDeviceID},
        {"OEMID", &TCommon_Data_DeviceData::OEMID},
        {"Serial", &TCommon_Data_DeviceData::Serial},
        {"Version", &TCommon_Data_DeviceData::Version},
    };
    QStringList known;
    for (const TTextField& text : texts)
        known << QLatin1String(text.name);
    // The two bit sets are allowed keys here but are read separately below.
    known << QStringLiteral("DeviceClass") << QStringLiteral("Options");
    if (!OnlyKnownJsonKeys(identity, known, QStringLiteral("identity"), error))
        return false;

    for (const TTextField& text : texts) {
        const QJsonValue value = identity.value(QLatin1String(text.name));
        // A missing or null field leaves the record's text as it was, as from an instrument that
        // never answered.
        if (value.isUndefined() || value.isNull())
            continue;
        if (!value.isString()) {
            error = QStringLiteral("identity.%1 must be a string").arg(QLatin1String(text.name));
            return false;
        }
        if (const QString problem = ReportTextProblem(value.toString()); !problem.isEmpty()) {
            error = QStringLiteral("identity.%1 %2").arg(QLatin1String(text.name), problem);
            return false;
        }
        // Stored only after the type and printability checks have passed.
        record.*text.field = value.toString();
    }
    // Element 9 of DeviceClass has no register bit behind it and is never set.
    const QJsonValue deviceClass = identity.value(QLatin1String("DeviceClass"));
    // Null counts as absent; DeviceClass fills 9 elements and Options 8.
    if (!deviceClass.isUndefined() && !deviceClass.isNull() &&
        !ReadBits(deviceClass, 9, QStringLiteral("identity.DeviceClass"), record.DeviceClass, error))
        return false;
    const QJsonValue options = identity.value(QLatin1String("Options"));
    if (!options.isUndefined() && !options.isNull() &&
        !ReadBits(options, 8, QStringLiteral("identity.Options"), record.Options, error))
        return false;
    return true;
}

} // namespace

std::optional<TReportData> ReadReportJson(const QByteArray& json, QString& error)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(json, &parseError);
    // The offset is counted in bytes of `json`.
    if (parseError.error != QJsonParseError::NoError) {
        error = QStringLiteral("not valid JSON: %1 at offset %2")
                    .arg(parseError.errorString())
                    .arg(parseError.offset);
        return std::nullopt;
    }
    if (!document.isObject()) {
        error = QStringLiteral("the top level must be a JSON object");
        return std::nullopt;
    }
    const QJsonObject root = document.object();
    // Checked before any value is read, so a misspelled key fails even when everything else is
    // valid.
    if (!OnlyKnownJsonKeys(root,
                           QStringList{QStringLiteral("simulated"), QStringLiteral("identity")} +
                               DetectorJsonKeys() + AutosamplerJsonKeys(),
                           QString(), error))
        return std::nullopt;

    TReportData data;
    const QJsonValue simulated = root.value(QLatin1String("simulated"));
    // A null "simulated" counts as absent and leaves the data unmarked.
    if (!simulated.isUndefined() && !simulated.isNull()) {
        if (!simulated.isBool()) {
            error = QStringLiteral("simulated must be true or false");
            return std::nullopt;
        }
        data.Simulated = simulated.toBool();
    }
    const QJsonValue identity = root.value(QLatin1String("identity"));
    if (!identity.isUndefined() && !identity.isNull()) {
        if (!identity.isObject()) {
            error = QStringLiteral("identity must be a JSON object");
            return std::nullopt;
        }
        if (!ReadIdentity(identity.toObject(), data.DeviceData, error))
            return std::nullopt;
    }
    // When identity is absent, identity.toObject() is an empty object, so both bit sets are
    // listed; ReadIdentity has already succeeded here, so only present, valid sets stay off the
    // list.
    for (const QString& bits : {QStringLiteral("DeviceClass"), QStringLiteral("Options")}) {
        const QJsonValue value = identity.toObject().value(bits);
        if (value.isUndefined() || value.isNull())
            data.UnreadRegisters << bits;
    }
    // The detector is read first; when both parts are wrong, only the detector's error is
    // reported.
    if (!ReadDetectorJson(root, data, error) || !ReadAutosamplerJson(root, data, error))
        return std::nullopt;
    // Last, when only known keys are left to look through.
    if (const auto repeated = RepeatedKey(json)) {
        error = QStringLiteral("key \"%1\" given twice in one object, at offset %2")
                    .arg(Printable(repeated->first))
                    .arg(repeated->second);
        return std::nullopt;
    }
    return data;
}
