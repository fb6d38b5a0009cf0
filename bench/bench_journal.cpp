// Measures what the service journal costs:
//  - one entry as a write makes it: the entry built from a reported write, appended and on the disk
//    (fdatasync) before Append returns; 1 000 entries into one month's file, and the JSON line alone;
//  - a journal of 100 000 entries: reading it (every line parsed, newest first), opening the "Service
//    Journal" window over it (read, model, view shown and painted), a filter change, the CSV export.
// The journal goes into a temporary folder (on the file system of $TMPDIR); the optional argument is another
// folder, to measure the disk the journal really lives on.
#include "app/ServiceJournalDlg.h"
#include "app/ServiceJournalModel.h"
#include "comm/APPDataModule.h"
#include "comm/RegisterTransaction.h"
#include "journal/JournalRecording.h"
#include "journal/JournalTable.h"
#include "journal/ServiceJournal.h"
#include "util/AppPaths.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonDocument>
#include <QTableView>
#include <QTemporaryDir>
#include <QTextStream>

#include <malloc.h>
#include <sys/resource.h>

#include <algorithm>
#include <vector>

namespace {

// Shared by both measurements so their lines go to one stream.
QTextStream out(stdout);

QString Fixed(double value, int decimals)
{
    return QString::number(value, 'f', decimals);
}

// Trims free memory, then counts the bytes of allocations in the arena plus those in separately
// mapped blocks.
std::size_t HeapInUse()
{
    malloc_trim(0);
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

// User plus system time of the whole process, seconds and microseconds joined.
double CpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// A confirmed write of the pump's flow from its window, as the engine reports it.
TJournalEntry PanelWriteEntry(const TModbus& map, int n)
{
    // The written value is 1000 + n % 4000 as four uppercase hex digits, so n = 5 gives "03ED".
    // Each entry thus carries a different value.
    TComQueueItem item =
        *MakeRegisterTransaction(map, mbaWrite, QStringLiteral("Pump_Flow"),
                                 QString::number(1000 + n % 4000, 16).rightJustified(4, '0').toUpper())
             .Item;
    item.Outcome = TComOutcome::Answered;
    // The reply is characters 1 to 12 of the request followed by "AB", which makes the item look
    // answered.
    item.RxBuffer = item.TxBuffer.mid(1, 12) + QStringLiteral("AB");
    TJournalWriter writer;
    // The serial cycles through 50 zero-padded values. n = 7 gives "00007", which is what
    // BenchOpen later filters on.
    writer.Origin = {QStringLiteral("/dev/ttyUSB0"), usOrvan, QStringLiteral("K2040"),
                     QStringLiteral("%1").arg(n % 50, 5, 10, QLatin1Char('0'))};
    writer.Caption = QStringLiteral("Flow");
    writer.Before = TJournalValue{QStringLiteral("03E8"), QStringLiteral("1.000 ml/min")};
    writer.Shown = QStringLiteral("1.500 ml/min");
    return *JournalEntryOfWrite(item, writer, &map);
}

void BenchAppend(const QString& folder)
{
    const std::unique_ptr<TModbus> map = CreateRegisterMap(QStringLiteral("K2040"));
    TServiceJournal journal(folder);
    constexpr int Entries = 1000;
    std::vector<double> micros;
    micros.reserve(Entries);
    QElapsedTimer clock;
    const double cpu = CpuSeconds();
    // The clock restarts for each entry, and the entry is built inside the timed call, so building
    // counts along with the append and sync.
    for (int n = 0; n < Entries; ++n) {
        clock.start();
        journal.Append(PanelWriteEntry(*map, n));
        micros.push_back(clock.nsecsElapsed() / 1e3);
    }
    const double cpuMicros = (CpuSeconds() - cpu) * 1e6 / Entries;
    // Percentiles come from a sorted copy. For 1 000 entries the median is index 500 and the 99th
    // percentile is index 990.
    std::vector<double> sorted = micros;
    std::sort(sorted.begin(), sorted.end());
    double sum = 0;
    for (double m : micros)
        sum += m;
    out << "One entry (built from the reported write, appended, fdatasync), " << Entries << " entries:\n"
        << "  mean " << Fixed(sum / Entries, 1) << " us, median " << Fixed(sorted[Entries / 2], 1)
        << " us, 99th percentile " << Fixed(sorted[Entries * 99 / 100], 1) << " us, max "
        << Fixed(sorted.back(), 1) << " us; CPU " << Fixed(cpuMicros, 1) << " us per entry\n";
    const TJournalEntry entry = PanelWriteEntry(*map, 1);
    constexpr int Lines = 100'000;
    clock.start();
    qsizetype bytes = 0;
    for (int n = 0; n < Lines; ++n)
        bytes += QJsonDocument(JournalEntryToJson(entry)).toJson(QJsonDocument::Compact).size();
    // Integer mean of the compact JSON length, plus one for the newline each line has in the file.
    out << "  of which the JSON line alone: " << Fixed(clock.nsecsElapsed() / 1e3 / Lines, 2) << " us ("
        << bytes / Lines + 1 << " bytes a line)\n";
}

// 100 000 entries over ten months, written straight into their files.
void FillJournal(const QString& folder, int count)
{
    // Bypasses Append and its per-entry sync: the lines are gathered per month file in memory and
    // each file is written once.
    const std::unique_ptr<TModbus> map = CreateRegisterMap(QStringLiteral("K2040"));
    const TJournalStore store(folder);
    QDir().mkpath(folder);
    const QDateTime first(QDate(2026, 1, 1), QTime(8, 0));
    QHash<QString, QByteArray> files;
    for (int n = 0; n < count; ++n) {
        TJournalEntry entry = PanelWriteEntry(*map, n);
        // 100 000 × 260 s is 26 million seconds, about 301 days.
        const QDateTime time = first.addSecs(qint64(n) * 260); // ten months
        // Keeps the same instant but holds it with the local offset of that moment as a fixed
        // offset.
        entry.Time = time.toOffsetFromUtc(time.offsetFromUtc());
        // Every tenth entry becomes a command, so the journal holds two kinds of entry.
        if (n % 10 == 0) {
            entry.Kind = TJournalKind::Command;
            entry.Register = QStringLiteral("CMD_Pump_Start");
        }
        // Keyed by the file the store assigns to the time. The first access creates an empty
        // buffer.
        QByteArray& contents = files[store.FileFor(entry.Time)];
        contents += QJsonDocument(JournalEntryToJson(entry)).toJson(QJsonDocument::Compact);
        contents += '\n';
    }
    for (auto file = files.cbegin(); file != files.cend(); ++file) {
        QFile target(file.key());
        // A failed open or a short write stops the benchmark.
        if (!target.open(QIODevice::WriteOnly) || target.write(file.value()) != file.value().size())
            qFatal("cannot write %s", qPrintable(file.key()));
    }
}

void BenchOpen(const QString& folder)
{
    constexpr int Entries = 100'000;
    FillJournal(folder, Entries);
    qint64 bytes = 0;
    for (const QFileInfo& info : QDir(folder).entryInfoList(QDir::Files))
        bytes += info.size();
    out << "A journal of " << Entries << " entries (" << Fixed(bytes / 1048576.0, 1) << " MiB, "
        << QDir(folder).entryList(QDir::Files).size() << " month files):\n";
    TServiceJournal journal(folder);
    QElapsedTimer clock;
    const std::size_t heap = HeapInUse();
    clock.start();
    double cpu = CpuSeconds();
    {
        const TJournalReading reading = journal.Read();
        out << "  read (parsed, newest first):            " << Fixed(clock.nsecsElapsed() / 1e6, 0) << " ms ("
            << Fixed((CpuSeconds() - cpu) * 1e3, 0) << " ms CPU), " << reading.Entries.size() << " entries, "
            << Fixed(double(HeapInUse() - heap) / double(reading.Entries.size()), 0)
            << " heap bytes an entry\n";
    }

    TAPPDataModule module;
    module.SetUserState(usOrvan);
    clock.start();
    cpu = CpuSeconds();
    // Opened without a parent, so it is deleted explicitly at the end.
    TServiceJournalDlg* dialog = TServiceJournalDlg::Open(nullptr);
    // A synchronous repaint puts the painting inside the timed span.
    dialog->JournalGrid->viewport()->repaint();
    out << "  window opened (read, model, shown, painted): " << Fixed(clock.nsecsElapsed() / 1e6, 0)
        << " ms (" << Fixed((CpuSeconds() - cpu) * 1e3, 0) << " ms CPU), " << dialog->Model()->rowCount()
        << " rows\n";
    clock.start();
    dialog->cbSerial->setEditText(QStringLiteral("00007"));
    dialog->JournalGrid->viewport()->repaint();
    out << "  filter by a serial:                     " << Fixed(clock.nsecsElapsed() / 1e6, 1) << " ms, "
        << dialog->Model()->rowCount() << " rows shown\n";
    // The filter is cleared before the export so that every row is written.
    dialog->cbSerial->setEditText(QString());
    QTemporaryDir exportDir;
    clock.start();
    dialog->ExportTo(exportDir.filePath(QStringLiteral("journal.csv")));
    out << "  CSV export of all " << dialog->Model()->rowCount()
        << " rows:          " << Fixed(clock.nsecsElapsed() / 1e6, 0) << " ms\n";
    delete dialog;
}

} // namespace

int main(int argc, char* argv[])
{
    // Forced offscreen only when neither a platform nor a display is set.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir temporary;
    const QString root = argc > 1 ? QString::fromLocal8Bit(argv[1]) : temporary.path();
    // Settings always go to the temporary folder, even when the journal root comes from the
    // argument.
    AppPaths::SetConfigDir(temporary.path());
    BenchAppend(QDir(root).filePath(QStringLiteral("bench-journal-append")));
    BenchOpen(QDir(root).filePath(QStringLiteral("bench-journal-100k")));
    // Folders under a given root are removed here. Those in the temporary folder go when it is
    // destroyed.
    if (argc > 1) {
        QDir(QDir(root).filePath(QStringLiteral("bench-journal-append"))).removeRecursively();
        QDir(QDir(root).filePath(QStringLiteral("bench-journal-100k"))).removeRecursively();
    }
    return 0;
}
