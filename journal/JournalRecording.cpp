/*
 * Turns reported writes into journal entries and hands them to the live ServiceJournal, if there
 * is one. JournalWatch swaps the queue item's owner for a handler that calls JournalWrite on the
 * report and then passes the report on. JournalWrite builds the entry through JournalEntryOfWrite,
 * which drops reads, motion, and writes that never went out, fills in the shown values from the
 * register map and stamps the origin. Script runs skip the queue and become one entry each.
 */
#include "journal/JournalRecording.h"

#include "comm/APPDataModule.h"
#include "journal/JournalKinds.h"
#include "journal/ServiceJournal.h"
#include "modbus/Modbus.h"

#include <QCoreApplication>

namespace {

QDateTime Now()
{
    const QDateTime now = QDateTime::currentDateTime();
    // Pins the current local time to the UTC offset in force right now, so the stored time carries
    // a fixed offset of its own.
    return now.toOffsetFromUtc(now.offsetFromUtc());
}

TJournalEntry EntryFrom(const TJournalOrigin& origin)
{
    TJournalEntry entry;
    entry.Time = Now();
    entry.User = UserLevelText(origin.User);
    entry.Program = QCoreApplication::applicationName();
    entry.Version = QCoreApplication::applicationVersion();
    // An empty origin port falls back to the first port of the data module. It stays empty when
    // there is no data module.
    entry.Port = origin.Port.isEmpty() && APPDataModule ? APPDataModule->ComPort1->Port() : origin.Port;
    entry.DeviceId = origin.DeviceId;
    entry.Serial = origin.Serial;
    return entry;
}

std::optional<TJournalOutcome> OutcomeOf(const TComQueueItem& item)
{
    switch (item.Outcome) {
    case TComOutcome::Answered:
        // An answer that came back refused carries an exception code, which the entry keeps; any
        // other answer confirms the write.
        return item.IsRefused() ? TJournalOutcome::Refused : TJournalOutcome::Confirmed;
    case TComOutcome::TimedOut:
    case TComOutcome::Abandoned: // it went out; the line closed before anything came back
        return TJournalOutcome::NoAnswer;
    // Pending, NotSent and Cancelled writes never reached the instrument, so they make no entry.
    case TComOutcome::Pending:
    case TComOutcome::NotSent:
    case TComOutcome::Cancelled:
        break;
    }
    return std::nullopt;
}

QString WrittenDigits(const TComQueueItem& item)
{
    // The written digits are the data part of the sent frame. The 32-bit flag tells the tokenizer
    // how wide the data is.
    return WriteTokenize(item.TxBuffer, ttTx, item.Is32Bit).Data;
}

bool IsJournalled(const TComQueueItem& item)
{
    // Only writes are journalled. Reads return here, and so does any motion register.
    return item.Access == mbaWrite && JournalClassOf(item.Field) != TJournalClass::Motion;
}

// What the writer leaves open about how values read is taken from the register map.
void CompleteShown(TJournalWriter& writer, const TComQueueItem& item, const TModbus* map)
{
    // A value the writer already gave wins; the map is asked only for the shown texts still empty.
    if (writer.Shown.isEmpty())
        writer.Shown = JournalRegisterValue(map, item.Field, WrittenDigits(item));
    if (writer.Before && writer.Before->Shown.isEmpty())
        writer.Before->Shown = JournalRegisterValue(map, item.Field, writer.Before->Digits);
}

} // namespace

std::optional<TJournalEntry> JournalEntryOfWrite(const TComQueueItem& item, const TJournalWriter& writer,
                                                 const TModbus* map)
{
    if (!IsJournalled(item))
        return std::nullopt;
    const std::optional<TJournalOutcome> outcome = OutcomeOf(item);
    if (!outcome)
        return std::nullopt;
    // The writer is copied so the caller's value stays as it was passed while its shown texts are
    // filled in.
    TJournalWriter complete = writer;
    CompleteShown(complete, item, map);
    TJournalEntry entry = EntryFrom(writer.Origin);
    // Motion is already excluded above, so the only choice left is Command or Write.
    entry.Kind =
        JournalClassOf(item.Field) == TJournalClass::Command ? TJournalKind::Command : TJournalKind::Write;
    entry.Register = item.Field;
    entry.Caption = writer.Caption;
    entry.Before = complete.Before;
    entry.Written = {WrittenDigits(item), complete.Shown};
    entry.Outcome = *outcome;
    // The exception code is read from the reply only for a refused write; other outcomes leave it
    // empty.
    if (entry.Outcome == TJournalOutcome::Refused)
        entry.ExceptionCode = ExceptionCodeOf(item.RxBuffer);
    return entry;
}

void JournalWrite(const TComQueueItem& item, const TJournalWriter& writer, const TModbus* map)
{
    if (!ServiceJournal)
        return;
    if (const std::optional<TJournalEntry> entry = JournalEntryOfWrite(item, writer, map))
        ServiceJournal->Append(*entry);
}

void JournalWatch(const TComQueueItemPtr& item, TJournalWriter writer, const TModbus* map)
{
    QCoreApplication* program = QCoreApplication::instance();
    if (!item || !program || !IsJournalled(*item))
        return;
    // The shown values are worked out now, while `map` still exists. The handler below calls
    // JournalWrite without a map, because the map may be gone by the time the report arrives.
    CompleteShown(writer, *item, map);
    // The program is the guard: the report comes here as long as the program runs, and goes on to the
    // owner only while the owner's own guard lives.
    const TComItemOwner owner = item->Owner;
    // The application object becomes the guard, so the handler runs even after the window that
    // queued the write has closed. The old owner is captured by value. The entry is appended
    // before the old owner's handler sees the report, and the old handler runs only while its
    // guard lives.
    item->Owner = {program, [owner, writer](const TComQueueItemPtr& reported) {
                       JournalWrite(*reported, writer);
                       if (owner.Reaches())
                           owner.Handler(reported);
                   }};
}

TJournalEntry JournalEntryOfScriptRun(const TJournalScriptRun& run, const TJournalOrigin& origin)
{
    TJournalEntry entry = EntryFrom(origin);
    entry.Kind = TJournalKind::ScriptRun;
    entry.Script = run;
    return entry;
}

void JournalScriptRun(const TJournalScriptRun& run, const TJournalOrigin& origin)
{
    if (ServiceJournal)
        ServiceJournal->Append(JournalEntryOfScriptRun(run, origin));
}

QString JournalRegisterText(const QString& digits)
{
    QString text;
    // Reads the digits two at a time as one byte each, and ignores a trailing odd digit. For
    // example, "41420020" gives 'A' and 'B', drops the zero byte, and keeps the space, which
    // trimmed() then removes.
    for (qsizetype i = 0; i + 1 < digits.size(); i += 2) {
        bool ok = false;
        const uint code = digits.mid(i, 2).toUInt(&ok, 16);
        // Control codes, both 0x00–0x1F and 0x7F–0x9F, are dropped. A byte from 0xA0 up is taken
        // as the Latin-1 character of that code.
        if (ok && ((code >= 0x20 && code < 0x7F) || code >= 0xA0))
            text += QChar(code);
    }
    return text.trimmed();
}

QString JournalRegisterValue(const TModbus* map, const QString& field, const QString& digits)
{
    // With no map, or with a field the map does not hold, the value text is empty.
    const TModBusRegister* row = map ? map->SelectField(field) : nullptr;
    if (!row)
        return {};
    bool ok = false;
    switch (row->FData) {
    case mbdtString:
        return JournalRegisterText(digits);
    case mbdt8Bit:
    case mbdt16Bit:
    case mbdt32Bit: {
        // All the digits are read as one hexadecimal number and shown in decimal. For example,
        // "05DC" gives "1500". Digits that are not hex give an empty text.
        const qulonglong value = digits.toULongLong(&ok, 16);
        return ok ? QString::number(value) : QString();
    }
    case mbdtBlock:
        break;
    }
    return {};
}
