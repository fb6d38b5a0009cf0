/*
 * Writes a settings backup as indented JSON and reads one back, checking it against the register
 * map it names. BackupJson writes every field of TBackup, plus an instrument object built from the
 * shown texts of the identity values. ReadBackupJson checks the format name and version first,
 * then refuses any unknown key, wrong type, unknown map, unreadable date, value that is no setting
 * of the map or whose digits do not fit, and any register and program saved twice, stopping at the
 * first problem with one line in error. The instrument object is only checked for being an object:
 * its contents are not read back, since the values carry the identity.
 */
#include "service/BackupFile.h"

#include "modbus/DeviceData.h"
#include "service/SettingsCatalogue.h"
#include "util/StrUtils.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <set>

namespace {

// ReadBackupJson compares the file's format key with this exact text, so changing it makes every
// backup written before unreadable.
const QString FormatName = QStringLiteral("Orvan Instrument Toolbox settings backup");

// The top-level keys BackupJson writes; ReadBackupJson refuses a file with any other key, so a key
// added to the writer must be added here too.
const QStringList TopKeys = {QStringLiteral("format"),     QStringLiteral("version"),
                             QStringLiteral("map"),        QStringLiteral("saved"),
                             QStringLiteral("program"),    QStringLiteral("port"),
                             QStringLiteral("instrument"), QStringLiteral("reads"),
                             QStringLiteral("missing"),    QStringLiteral("values")};
// The keys of one entry of "values"; "program" is written only for a register of a program.
const QStringList ValueKeys = {QStringLiteral("group"),   QStringLiteral("register"),
                               QStringLiteral("program"), QStringLiteral("caption"),
                               QStringLiteral("digits"),  QStringLiteral("shown")};
const QStringList ReadsKeys = {QStringLiteral("mode"), QStringLiteral("fallback")};

// Stops at the first key not in `known`, in the order keys() gives (sorted), e.g. where
// "values[3]" gives: values[3]: unknown key "colour".
bool OnlyKnown(const QJsonObject& object, const QStringList& known, const QString& where, QString& error)
{
    for (const QString& key : object.keys()) {
        if (!known.contains(key)) {
            error = QStringLiteral("%1unknown key \"%2\"")
                        .arg(where.isEmpty() ? QString() : where + QStringLiteral(": "), Printable(key));
            return false;
        }
    }
    return true;
}

// An absent value leaves `list` as it was; any item that is not a string fails the whole list.
// Items are appended, not replacing what `list` held.
bool StringList(const QJsonValue& value, const QString& where, QStringList& list, QString& error)
{
    if (value.isUndefined())
        return true;
    if (!value.isArray()) {
        error = QStringLiteral("%1 must be a list of texts").arg(where);
        return false;
    }
    for (const QJsonValue& item : value.toArray()) {
        if (!item.isString()) {
            error = QStringLiteral("%1 must be a list of texts").arg(where);
            return false;
        }
        list << item.toString();
    }
    return true;
}

// `where` is joined to the key without a separator, so callers pass it with its own: "values[2]."
// gives "values[2].digits must be a text"; top-level keys pass an empty `where`.
bool Text(const QJsonObject& object, const QString& key, const QString& where, QString& text, QString& error)
{
    const QJsonValue value = object.value(key);
    if (value.isUndefined())
        return true;
    if (!value.isString()) {
        error = QStringLiteral("%1%2 must be a text").arg(where, key);
        return false;
    }
    text = value.toString();
    return true;
}

bool ReadValue(const QJsonValue& json, int index, const TSettingsCatalogue& catalogue, TBackupValue& value,
               QString& error)
{
    const QString where = QStringLiteral("values[%1]").arg(index);
    if (!json.isObject()) {
        error = where + QStringLiteral(" must be an object");
        return false;
    }
    const QJsonObject object = json.toObject();
    if (!OnlyKnown(object, ValueKeys, where, error))
        return false;
    const QString prefix = where + QLatin1Char('.');
    if (!Text(object, QStringLiteral("register"), prefix, value.Register, error) ||
        !Text(object, QStringLiteral("digits"), prefix, value.Digits, error) ||
        !Text(object, QStringLiteral("group"), prefix, value.Group, error) ||
        !Text(object, QStringLiteral("caption"), prefix, value.Caption, error) ||
        !Text(object, QStringLiteral("shown"), prefix, value.Shown, error))
        return false;
    const QJsonValue program = object.value(QLatin1String("program"));
    if (!program.isUndefined()) {
        const double number = program.toDouble(-1);
        if (!program.isDouble() || number != double(int(number)) || number < 1) {
            error = prefix + QStringLiteral("program must be a program number");
            return false;
        }
        value.Program = int(number);
    }
    // A missing "register" key leaves the register empty, and the lookup then refuses it here.
    const int entry = catalogue.Find(value.Register, value.Program);
    if (entry < 0) {
        error = QStringLiteral("%1: %2 is no setting of map %3")
                    .arg(where,
                         value.Program > 0 ? QStringLiteral("\"%1\" of program %2")
                                                 .arg(Printable(value.Register))
                                                 .arg(value.Program)
                                           : QStringLiteral("\"%1\"").arg(Printable(value.Register)),
                         catalogue.MapName());
        return false;
    }
    const TCatalogueEntry& setting = catalogue.Entries()[std::size_t(entry)];
    // The message counts 4 hex digits per register of the setting, e.g. 8 for a setting spanning
    // two registers.
    if (!catalogue.FitsEntry(setting, value.Digits)) {
        error = QStringLiteral("%1 (%2): digits must be %3 hex digits, not \"%4\"")
                    .arg(where, setting.Name())
                    .arg(4 * setting.Target.Count)
                    .arg(Printable(value.Digits));
        return false;
    }
    // Digits are held upper-case whatever case the file used: "ff00" is kept as "FF00".
    value.Digits = value.Digits.toUpper();
    return true;
}

} // namespace

// Linear search; program 0 finds a register that belongs to no program. The pointer is into Values
// and is only good while Values is not changed.
const TBackupValue* TBackup::Find(const QString& reg, int program) const
{
    for (const TBackupValue& value : Values) {
        if (value.Register == reg && value.Program == program)
            return &value;
    }
    return nullptr;
}

QByteArray BackupJson(const TBackup& backup)
{
    QJsonObject root;
    root.insert(QStringLiteral("format"), FormatName);
    root.insert(QStringLiteral("version"), TBackup::FormatVersion);
    root.insert(QStringLiteral("map"), backup.Map);
    // Written in UTC as ISO text, which ReadBackupJson parses back with the same format.
    root.insert(QStringLiteral("saved"), backup.Saved.toUTC().toString(Qt::ISODate));
    root.insert(QStringLiteral("program"), backup.Program);
    root.insert(QStringLiteral("port"), backup.Port);
    // The identity as people read it; the values below carry it as data.
    QJsonObject instrument;
    // Identity fields with no saved value are left out of this object rather than written empty.
    for (const QString& field : IdentityFields()) {
        if (const TBackupValue* value = backup.Find(field))
            instrument.insert(field, value->Shown);
    }
    root.insert(QStringLiteral("instrument"), instrument);
    QJsonObject reads;
    // On reading, any mode other than "single", including a missing one, is taken as block reads.
    reads.insert(QStringLiteral("mode"),
                 backup.SingleReads ? QStringLiteral("single") : QStringLiteral("blocks"));
    reads.insert(QStringLiteral("fallback"), QJsonArray::fromStringList(backup.Fallbacks));
    root.insert(QStringLiteral("reads"), reads);
    root.insert(QStringLiteral("missing"), QJsonArray::fromStringList(backup.Missing));
    QJsonArray values;
    for (const TBackupValue& value : backup.Values) {
        QJsonObject object;
        object.insert(QStringLiteral("group"), value.Group);
        object.insert(QStringLiteral("register"), value.Register);
        // A program of 0 is omitted, and an absent program reads back as 0, so the round trip
        // keeps it.
        if (value.Program > 0)
            object.insert(QStringLiteral("program"), value.Program);
        object.insert(QStringLiteral("caption"), value.Caption);
        object.insert(QStringLiteral("digits"), value.Digits);
        object.insert(QStringLiteral("shown"), value.Shown);
        values.append(object);
    }
    root.insert(QStringLiteral("values"), values);
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

std::optional<TBackup> ReadBackupJson(const QByteArray& json, QString& error)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(json, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        error = QStringLiteral("not a settings backup: not valid JSON (%1 at offset %2)")
                    .arg(parseError.errorString())
                    .arg(parseError.offset);
        return std::nullopt;
    }
    // document.object() gives an empty object for a document that is no object, so isObject is
    // checked as well.
    const QJsonObject root = document.object();
    if (!document.isObject() || root.value(QLatin1String("format")).toString() != FormatName) {
        error = QStringLiteral("not a settings backup of the Orvan Instrument Toolbox");
        return std::nullopt;
    }
    const QJsonValue version = root.value(QLatin1String("version"));
    // Only the exact version passes: 2 gets the newer-program line, while 0 or the text "1" gets
    // "version must be 1".
    if (!version.isDouble() || version.toDouble() != double(TBackup::FormatVersion)) {
        error =
            version.isDouble() && version.toDouble() > TBackup::FormatVersion
                ? QStringLiteral("saved in format version %1 by a newer program; this one reads version %2")
                      .arg(version.toDouble())
                      .arg(TBackup::FormatVersion)
                : QStringLiteral("version must be %1").arg(TBackup::FormatVersion);
        return std::nullopt;
    }
    // Unknown keys are checked only after format and version match, so keys of a newer format are
    // reported as a newer version, not as unknown keys.
    if (!OnlyKnown(root, TopKeys, QString(), error))
        return std::nullopt;

    TBackup backup;
    QString saved;
    if (!Text(root, QStringLiteral("map"), QString(), backup.Map, error) ||
        !Text(root, QStringLiteral("saved"), QString(), saved, error) ||
        !Text(root, QStringLiteral("program"), QString(), backup.Program, error) ||
        !Text(root, QStringLiteral("port"), QString(), backup.Port, error))
        return std::nullopt;
    // A missing "map" key leaves Map empty, and a null catalogue then gives this error.
    const std::unique_ptr<TSettingsCatalogue> catalogue = TSettingsCatalogue::Create(backup.Map);
    if (!catalogue) {
        error = QStringLiteral("map \"%1\" is not a register map of this program").arg(Printable(backup.Map));
        return std::nullopt;
    }
    // A missing "saved" key leaves the text empty, which parses to an invalid date, so a date is
    // in effect required.
    backup.Saved = QDateTime::fromString(saved, Qt::ISODate);
    if (!backup.Saved.isValid()) {
        error = QStringLiteral("saved must be a date and time (ISO 8601), not \"%1\"").arg(Printable(saved));
        return std::nullopt;
    }
    const QJsonValue instrument = root.value(QLatin1String("instrument"));
    if (!instrument.isUndefined() && !instrument.isObject()) {
        error = QStringLiteral("instrument must be an object");
        return std::nullopt;
    }
    const QJsonValue reads = root.value(QLatin1String("reads"));
    if (!reads.isUndefined()) {
        // OnlyKnown writes error only for an unknown key; a "reads" that is no object leaves error
        // as it came in, and then it gets the generic line.
        if (!reads.isObject() || !OnlyKnown(reads.toObject(), ReadsKeys, QStringLiteral("reads"), error)) {
            if (error.isEmpty())
                error = QStringLiteral("reads must be an object");
            return std::nullopt;
        }
        backup.SingleReads =
            reads.toObject().value(QLatin1String("mode")).toString() == QLatin1String("single");
        if (!StringList(reads.toObject().value(QLatin1String("fallback")), QStringLiteral("reads.fallback"),
                        backup.Fallbacks, error))
            return std::nullopt;
    }
    if (!StringList(root.value(QLatin1String("missing")), QStringLiteral("missing"), backup.Missing, error))
        return std::nullopt;
    const QJsonValue values = root.value(QLatin1String("values"));
    // Unlike the other keys, "values" must be present; an empty list is accepted.
    if (!values.isArray()) {
        error = QStringLiteral("values must be a list");
        return std::nullopt;
    }
    // Keyed on register and program, so the same register may appear once per program. Find in the
    // message always succeeds, because ReadValue has already found this setting.
    std::set<std::pair<QString, int>> seen;
    int index = 0;
    for (const QJsonValue& item : values.toArray()) {
        TBackupValue value;
        if (!ReadValue(item, index, *catalogue, value, error))
            return std::nullopt;
        if (!seen.insert({value.Register, value.Program}).second) {
            error = QStringLiteral("values[%1]: %2 is saved twice")
                        .arg(index)
                        .arg(catalogue->Entries()[std::size_t(catalogue->Find(value.Register, value.Program))]
                                 .Name());
            return std::nullopt;
        }
        backup.Values.push_back(value);
        // Any failure returns at once, so index always equals the item's position in the array.
        ++index;
    }
    return backup;
}
