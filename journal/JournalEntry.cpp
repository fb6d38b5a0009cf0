/*
 * Turns journal entries into JSON objects and back. Small tables pair each enum value with its
 * file word, and KeyOf/ValueOf search them both ways. The writer always emits the common fields,
 * then either the script block or the register fields, chosen by kind. The reader checks the
 * format number first, then the common fields, then hands off to ReadScript or ReadWrite. Every
 * check stops at the first problem and leaves its reason in `why` through Fail.
 */
#include "journal/JournalEntry.h"

#include <QJsonValue>

namespace {

// Stored in "before" in place of a value when the register was never read; the reader compares
// against the same text.
const QString NotRead = QStringLiteral("not read");

// Holding the enum as int lets one pair type and one pair of templates serve all three enums.
struct TKey
{
    const char* Key;
    int Value;
};

constexpr TKey KindKeys[] = {{"write", int(TJournalKind::Write)},
                             {"command", int(TJournalKind::Command)},
                             {"script", int(TJournalKind::ScriptRun)}};
constexpr TKey OutcomeKeys[] = {{"confirmed", int(TJournalOutcome::Confirmed)},
                                {"refused", int(TJournalOutcome::Refused)},
                                {"no answer", int(TJournalOutcome::NoAnswer)}};
constexpr TKey ScriptEndKeys[] = {{"completed", int(TScriptRunEnd::Completed)},
                                  {"stopped", int(TScriptRunEnd::Stopped)},
                                  {"failed", int(TScriptRunEnd::Failed)}};

// Linear search; a value missing from the table gives an empty string.
template <std::size_t N> QString KeyOf(const TKey (&keys)[N], int value)
{
    for (const TKey& key : keys) {
        if (key.Value == value)
            return QLatin1String(key.Key);
    }
    return {};
}

// A non-string JSON value turns into an empty text, which matches no key, so it yields nothing.
// Example: "no answer" gives int(TJournalOutcome::NoAnswer).
template <std::size_t N> std::optional<int> ValueOf(const TKey (&keys)[N], const QJsonValue& json)
{
    const QString text = json.toString();
    for (const TKey& key : keys) {
        if (text == QLatin1String(key.Key))
            return key.Value;
    }
    return std::nullopt;
}

// Nothing is written as JSON null rather than left out, so "instrument" always carries both keys.
QJsonValue OptionalText(const std::optional<QString>& text)
{
    return text ? QJsonValue(*text) : QJsonValue(QJsonValue::Null);
}

QJsonObject ValueToJson(const TJournalValue& value)
{
    return {{QStringLiteral("digits"), value.Digits}, {QStringLiteral("shown"), value.Shown}};
}

// toObject() of a non-object is empty, so both lookups are undefined; the isObject() test still
// rejects it. A missing "shown" reads as an empty text.
std::optional<TJournalValue> ValueFromJson(const QJsonValue& json)
{
    const QJsonObject object = json.toObject();
    const QJsonValue digits = object.value(QStringLiteral("digits"));
    const QJsonValue shown = object.value(QStringLiteral("shown"));
    if (!json.isObject() || !digits.isString() || !(shown.isString() || shown.isUndefined()))
        return std::nullopt;
    return TJournalValue{digits.toString(), shown.toString()};
}

// Always false, so callers can write `return Fail(...)`; `why` may be null.
bool Fail(QString* why, const QString& text)
{
    if (why)
        *why = text;
    return false;
}

// A key that must hold a string, or null/absent where `optional`.
bool ReadText(const QJsonObject& object, const char* key, QString& into, QString* why)
{
    // An absent key is undefined and a null is not a string, so both fail here.
    const QJsonValue value = object.value(QLatin1String(key));
    if (!value.isString())
        return Fail(why, QStringLiteral("\"%1\" is not a text").arg(QLatin1String(key)));
    into = value.toString();
    return true;
}

bool ReadOptionalText(const QJsonObject& object, const char* key, std::optional<QString>& into, QString* why)
{
    const QJsonValue value = object.value(QLatin1String(key));
    // Null and absent both read as nothing.
    if (value.isNull() || value.isUndefined()) {
        into.reset();
        return true;
    }
    if (!value.isString())
        return Fail(why, QStringLiteral("\"%1\" is not a text").arg(QLatin1String(key)));
    into = value.toString();
    return true;
}

bool ReadWrite(const QJsonObject& object, TJournalEntry& entry, QString* why)
{
    if (!ReadText(object, "register", entry.Register, why))
        return false;
    std::optional<QString> caption;
    if (!ReadOptionalText(object, "caption", caption, why))
        return false;
    // The writer turns an empty caption into null, so null reads back as empty.
    entry.Caption = caption.value_or(QString());
    const QJsonValue before = object.value(QStringLiteral("before"));
    // Only the exact text "not read" means unread. Any other string, such as "n/a", goes to
    // ValueFromJson and fails.
    if (before.toString() == NotRead) {
        entry.Before.reset();
    } else {
        entry.Before = ValueFromJson(before);
        if (!entry.Before)
            return Fail(why, QStringLiteral("\"before\" is neither a value nor \"not read\""));
    }
    const std::optional<TJournalValue> written = ValueFromJson(object.value(QStringLiteral("written")));
    if (!written)
        return Fail(why, QStringLiteral("\"written\" is not a value"));
    entry.Written = *written;
    // Only write outcomes count; a script word such as "completed" is refused here.
    const std::optional<int> outcome = ValueOf(OutcomeKeys, object.value(QStringLiteral("outcome")));
    if (!outcome)
        return Fail(why, QStringLiteral("unknown outcome"));
    entry.Outcome = TJournalOutcome(*outcome);
    // The exception code is required only for a refusal; otherwise it stays empty.
    if (entry.Outcome == TJournalOutcome::Refused && !ReadText(object, "exception", entry.ExceptionCode, why))
        return false;
    return true;
}

bool ReadScript(const QJsonObject& object, TJournalEntry& entry, QString* why)
{
    const QJsonValue script = object.value(QStringLiteral("script"));
    const QJsonObject run = script.toObject();
    const QJsonValue lines = run.value(QStringLiteral("lines"));
    const QJsonValue cycles = run.value(QStringLiteral("cycles"));
    // A failing ReadText sets `why` first, and Fail then overwrites it with the one message for a
    // bad script block.
    if (!script.isObject() || !lines.isDouble() || !cycles.isDouble() ||
        !ReadText(run, "file", entry.Script.File, why))
        return Fail(why, QStringLiteral("\"script\" is not a script run"));
    entry.Script.Lines = lines.toInt();
    entry.Script.Cycles = cycles.toInt();
    // The end word is read from the top-level "outcome", where the writer puts it, not from inside
    // "script".
    const std::optional<int> end = ValueOf(ScriptEndKeys, object.value(QStringLiteral("outcome")));
    if (!end)
        return Fail(why, QStringLiteral("unknown outcome"));
    entry.Script.End = TScriptRunEnd(*end);
    std::optional<QString> detail;
    if (!ReadOptionalText(object, "detail", detail, why))
        return false;
    entry.Script.Detail = detail.value_or(QString());
    return true;
}

} // namespace

// offsetFromUtc() is in seconds. Example: 3600 gives 60 minutes and "+01:00"; -16200 gives 270
// minutes and "-04:30"; 0 gives "+00:00", never "Z".
QString JournalTimeText(const QDateTime& time)
{
    const int offset = time.offsetFromUtc();
    const int minutes = qAbs(offset) / 60;
    return time.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) + (offset < 0 ? u'-' : u'+') +
           QStringLiteral("%1:%2")
               .arg(minutes / 60, 2, 10, QLatin1Char('0'))
               .arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

QString UserLevelText(TUserState level)
{
    switch (level) {
    case usCustomer:
        return QStringLiteral("Standard Access");
    case usService:
        return QStringLiteral("Restricted Access");
    case usOrvan:
        return QStringLiteral("Protected Access");
    // usNone and any value not listed fall through to "none".
    case usNone:
        break;
    }
    return QStringLiteral("none");
}

QString JournalKindKey(TJournalKind kind)
{
    return KeyOf(KindKeys, int(kind));
}

std::optional<TJournalKind> JournalKindFromKey(const QString& key)
{
    // The key is wrapped in a QJsonValue so the same lookup as the reader's can be used.
    const std::optional<int> kind = ValueOf(KindKeys, QJsonValue(key));
    return kind ? std::optional(TJournalKind(*kind)) : std::nullopt;
}

QJsonObject JournalEntryToJson(const TJournalEntry& entry)
{
    QJsonObject object{
        {QStringLiteral("format"), JournalFormat},
        {QStringLiteral("time"), JournalTimeText(entry.Time)},
        {QStringLiteral("user"), entry.User},
        {QStringLiteral("program"), entry.Program},
        {QStringLiteral("version"), entry.Version},
        {QStringLiteral("port"), entry.Port},
        {QStringLiteral("instrument"),
         QJsonObject{{QStringLiteral("ManufacturerDeviceID"), OptionalText(entry.DeviceId)},
                     {QStringLiteral("Serial"), OptionalText(entry.Serial)}}},
        {QStringLiteral("kind"), JournalKindKey(entry.Kind)},
    };
    // A script run returns early, so its object has no register, caption, before, written or
    // exception keys.
    if (entry.Kind == TJournalKind::ScriptRun) {
        object.insert(QStringLiteral("script"), QJsonObject{{QStringLiteral("file"), entry.Script.File},
                                                            {QStringLiteral("lines"), entry.Script.Lines},
                                                            {QStringLiteral("cycles"), entry.Script.Cycles}});
        object.insert(QStringLiteral("outcome"), KeyOf(ScriptEndKeys, int(entry.Script.End)));
        // An empty detail is left out; ReadOptionalText reads an absent key back as empty.
        if (!entry.Script.Detail.isEmpty())
            object.insert(QStringLiteral("detail"), entry.Script.Detail);
        return object;
    }
    object.insert(QStringLiteral("register"), entry.Register);
    object.insert(QStringLiteral("caption"),
                  entry.Caption.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(entry.Caption));
    // No earlier read is written as the "not read" text, not as null.
    object.insert(QStringLiteral("before"), entry.Before ? QJsonValue(ValueToJson(*entry.Before)) : NotRead);
    object.insert(QStringLiteral("written"), ValueToJson(entry.Written));
    object.insert(QStringLiteral("outcome"), KeyOf(OutcomeKeys, int(entry.Outcome)));
    if (entry.Outcome == TJournalOutcome::Refused)
        object.insert(QStringLiteral("exception"), entry.ExceptionCode);
    return object;
}

std::optional<TJournalEntry> JournalEntryFromJson(const QJsonObject& object, QString* why)
{
    const QJsonValue format = object.value(QStringLiteral("format"));
    if (!format.isDouble()) {
        Fail(why, QStringLiteral("no format number"));
        return std::nullopt;
    }
    // Compared as a double, so 1.0 is accepted and 2 is refused with "format 2" in the reason.
    if (format.toDouble() != JournalFormat) {
        Fail(why,
             QStringLiteral("format %1, written by another version of the program").arg(format.toDouble()));
        return std::nullopt;
    }
    TJournalEntry entry;
    QString time;
    if (!ReadText(object, "time", time, why))
        return std::nullopt;
    // ISODateWithMs reads the milliseconds and offset written by JournalTimeText; anything it
    // cannot parse gives an invalid time.
    entry.Time = QDateTime::fromString(time, Qt::ISODateWithMs);
    if (!entry.Time.isValid()) {
        Fail(why, QStringLiteral("\"time\" is not an ISO 8601 time"));
        return std::nullopt;
    }
    const QJsonValue instrument = object.value(QStringLiteral("instrument"));
    if (!ReadText(object, "user", entry.User, why) || !ReadText(object, "program", entry.Program, why) ||
        !ReadText(object, "version", entry.Version, why) || !ReadText(object, "port", entry.Port, why))
        return std::nullopt;
    if (!instrument.isObject()) {
        Fail(why, QStringLiteral("\"instrument\" is not an object"));
        return std::nullopt;
    }
    // Each identity key may be null or absent and then reads as nothing, matching what
    // OptionalText writes.
    if (!ReadOptionalText(instrument.toObject(), "ManufacturerDeviceID", entry.DeviceId, why) ||
        !ReadOptionalText(instrument.toObject(), "Serial", entry.Serial, why))
        return std::nullopt;
    const std::optional<int> kind = ValueOf(KindKeys, object.value(QStringLiteral("kind")));
    if (!kind) {
        Fail(why, QStringLiteral("unknown kind"));
        return std::nullopt;
    }
    entry.Kind = TJournalKind(*kind);
    // Chosen by kind: Write and Command share ReadWrite.
    const bool read = entry.Kind == TJournalKind::ScriptRun ? ReadScript(object, entry, why)
                                                            : ReadWrite(object, entry, why);
    if (!read)
        return std::nullopt;
    return entry;
}
