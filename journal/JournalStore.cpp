/*
 * Keeps the journal as monthly JSON-line files and reads them back. Append makes the folder, opens
 * the month's file for unbuffered appending, writes one compact line, guards against an unfinished
 * last line and syncs to disk. Read visits the files in name order and parses them line by line.
 * It collects damaged lines and unopenable files, keeps only entries the matcher accepts, and
 * shares their repeated texts through a TTextPool. SortNewestFirst relies on that writing order,
 * which holds because file names sort by month and lines are read in file order.
 */
#include "journal/JournalStore.h"

#include "util/AppPaths.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QSet>

#include <algorithm>

#include <cerrno>
#include <cstring>
#include <limits>

#include <unistd.h>

namespace {

const QString FilePrefix = QStringLiteral("journal-");
const QString FileSuffix = QStringLiteral(".jsonl");

// The texts of a journal repeat from entry to entry (user, program, port, instrument, register, values):
// entries read share one copy of each, which keeps a long journal's memory small.
class TTextPool
{
public:
    void Share(QString& text)
    {
        // If an equal text is already in the pool, it is assigned over the new one, so both share
        // one implicitly shared buffer and the duplicate is freed.
        const auto known = FTexts.constFind(text);
        if (known != FTexts.constEnd())
            text = *known;
        else
            FTexts.insert(text);
    }
    void Share(std::optional<QString>& text)
    {
        if (text)
            Share(*text);
    }
    void Share(TJournalEntry& entry)
    {
        for (QString* text : {&entry.User, &entry.Program, &entry.Version, &entry.Port, &entry.Register,
                              &entry.Caption, &entry.Written.Digits, &entry.Written.Shown,
                              &entry.ExceptionCode, &entry.Script.File, &entry.Script.Detail})
            Share(*text);
        Share(entry.DeviceId);
        Share(entry.Serial);
        if (entry.Before) {
            Share(entry.Before->Digits);
            Share(entry.Before->Shown);
        }
    }

private:
    QSet<QString> FTexts;
};

// Reads the whole file at once and splits it at each '\n'. A last line with no newline ends at the
// end of the file. Line numbers count blank lines too, so they match the line numbers a text
// editor shows.
void ReadFile(const QString& path, const QString& name, const TJournalMatcher& matches, TTextPool& pool,
              TJournalReading& reading)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        reading.Unreadable << QStringLiteral("%1: %2").arg(name, file.errorString());
        return;
    }
    const QByteArray contents = file.readAll();
    qint64 lineNumber = 0;
    for (qsizetype start = 0; start < contents.size();) {
        qsizetype end = contents.indexOf('\n', start);
        if (end < 0)
            end = contents.size();
        ++lineNumber;
        // fromRawData makes no copy; the view is valid only while `contents` lives, which covers
        // each pass of the loop.
        const QByteArray line = QByteArray::fromRawData(contents.constData() + start, end - start);
        start = end + 1;
        // Blank lines are skipped without being reported as damage.
        if (line.trimmed().isEmpty())
            continue;
        QJsonParseError parsed{};
        const QJsonDocument document = QJsonDocument::fromJson(line, &parsed);
        QString why;
        std::optional<TJournalEntry> entry;
        // Qt's offset counts from zero; adding one gives the character position a reader would
        // count.
        if (parsed.error != QJsonParseError::NoError)
            why = QStringLiteral("not valid JSON (%1 at character %2)")
                      .arg(parsed.errorString())
                      .arg(parsed.offset + 1);
        else if (!document.isObject())
            why = QStringLiteral("not a JSON object");
        else
            entry = JournalEntryFromJson(document.object(), &why);
        // Damaged lines are reported with file name, line number and reason, whether or not the
        // filter would have matched them.
        if (!entry) {
            reading.Damaged.push_back({name, lineNumber, why});
            continue;
        }
        // Only entries the filter keeps go into the pool, so the shared texts are those actually
        // shown.
        if (matches(*entry)) {
            pool.Share(*entry);
            reading.Entries.push_back(std::move(*entry));
        }
    }
}

} // namespace

bool TJournalFilter::Matches(const TJournalEntry& entry) const
{
    // Builds a new matcher for each call; to test many entries, build one TJournalMatcher and
    // reuse it.
    return TJournalMatcher(*this)(entry);
}

// Turns the days into a half-open range of milliseconds: from the start of Since, up to the start
// of the day after Until. With Since and Until on the same day, this covers midnight to the next
// midnight. An invalid date leaves that end open by using the qint64 limit.
TJournalMatcher::TJournalMatcher(const TJournalFilter& filter)
    : FFilter(filter), FFrom(filter.Since.isValid() ? filter.Since.startOfDay().toMSecsSinceEpoch()
                                                    : std::numeric_limits<qint64>::min()),
      FTo(filter.Until.isValid() ? filter.Until.addDays(1).startOfDay().toMSecsSinceEpoch()
                                 : std::numeric_limits<qint64>::max())
{
}

bool TJournalMatcher::operator()(const TJournalEntry& entry) const
{
    if (FFilter.Kind && entry.Kind != *FFilter.Kind)
        return false;
    // An entry whose serial was never read holds no value, so it never equals a non-empty filter
    // serial and is left out.
    if (!FFilter.Serial.isEmpty() && entry.Serial != FFilter.Serial)
        return false;
    const qint64 time = entry.Time.toMSecsSinceEpoch();
    // Times are compared as instants since the epoch, so entries stored with different UTC offsets
    // are placed correctly against the day bounds.
    return time >= FFrom && time < FTo;
}

QString TJournalDamage::Text() const
{
    return QStringLiteral("%1 line %2: %3").arg(File).arg(Line).arg(Reason);
}

TJournalStore::TJournalStore(QString folder) : FFolder(std::move(folder)) {}

QString TJournalStore::FileFor(const QDateTime& time) const
{
    // The month is zero-padded after a four-digit year, so sorting by name gives month order, and
    // Read depends on that.
    return QDir(FFolder).filePath(FilePrefix + time.toString(QStringLiteral("yyyy-MM")) + FileSuffix);
}

bool TJournalStore::Append(const TJournalEntry& entry, QString* error) const
{
    const auto fail = [error](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    // mkpath also succeeds when the folder already exists.
    if (!QDir().mkpath(FFolder))
        return fail(QStringLiteral("the folder %1 cannot be made").arg(FFolder));
    QFile file(FileFor(entry.Time));
    // Unbuffered: the line goes to the file in one write, so two programs appending at once do not mix
    // their lines.
    if (!file.open(QIODevice::ReadWrite | QIODevice::Append | QIODevice::Unbuffered))
        return fail(QStringLiteral("%1: %2").arg(file.fileName(), file.errorString()));
    // Compact JSON contains no newline, so each entry is exactly one line.
    QByteArray line = QJsonDocument(JournalEntryToJson(entry)).toJson(QJsonDocument::Compact);
    line += '\n';
    // A line a power cut left unfinished stays a damaged line of its own instead of spoiling this one.
    char last = '\n';
    // Reading the last byte is why the file is opened for reading as well as writing. An empty
    // file, or one ending in '\n', adds nothing.
    if (file.size() > 0 && file.seek(file.size() - 1) && file.getChar(&last) && last != '\n')
        line.prepend('\n');
    // A short write counts as a failure. What was partly written stays, as an unfinished line that
    // the next Append starts after.
    if (file.write(line) != line.size())
        return fail(QStringLiteral("%1: %2").arg(file.fileName(), file.errorString()));
    // fdatasync pushes the file data to the disk before Append reports success; if it fails, the
    // errno text becomes the reason.
    if (::fdatasync(file.handle()) != 0)
        return fail(QStringLiteral("%1: %2").arg(file.fileName(), QString::fromLocal8Bit(strerror(errno))));
    return true;
}

TJournalReading TJournalStore::Read(const TJournalFilter& filter) const
{
    TJournalReading reading;
    const TJournalMatcher matches(filter);
    TTextPool pool;
    const QDir folder(FFolder);
    // Name order is oldest month first, so entries arrive in the order they were written.
    QStringList names =
        folder.entryList({FilePrefix + QStringLiteral("*") + FileSuffix}, QDir::Files, QDir::Name);
    for (const QString& name : names)
        ReadFile(folder.filePath(name), name, matches, pool, reading);
    SortNewestFirst(reading.Entries);
    // Gives back the spare capacity left by the many push_back calls.
    reading.Entries.shrink_to_fit();
    return reading;
}

QString DefaultJournalFolder()
{
    return QDir(AppPaths::DataDir()).filePath(QStringLiteral("journal"));
}

void SortNewestFirst(std::vector<TJournalEntry>& entries)
{
    // The list arrives oldest first; reversing it and then stable-sorting by descending time keeps
    // the reversed order within one millisecond. For example, if A is written before B in the same
    // millisecond, the reverse gives B, A and the stable sort leaves it that way.
    std::reverse(entries.begin(), entries.end());
    std::stable_sort(entries.begin(), entries.end(), [](const TJournalEntry& a, const TJournalEntry& b) {
        return a.Time.toMSecsSinceEpoch() > b.Time.toMSecsSinceEpoch();
    });
}
