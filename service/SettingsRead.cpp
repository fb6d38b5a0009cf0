/*
 * Reads a chosen set of catalogue entries in stages, one after another. Start groups the entries
 * into one stage without a program, followed by one stage per program in ascending number, since
 * std::map iterates in key order. RunStage moves from stage to stage through completion callbacks;
 * a program stage sends a load first and reads only after the write is confirmed. A refused or
 * failed load settles that stage's entries with a reason. Results stay indexed by catalogue
 * position.
 */
#include "service/SettingsRead.h"

#include "service/SettingsCatalogue.h"
#include "util/StrUtils.h"

#include <QTimer>

#include <map>

TSettingsReader::TSettingsReader(const TSettingsCatalogue& catalogue, TSend send, QObject* parent)
    : QObject(parent), FCatalogue(catalogue), FSend(std::move(send))
{
}

void TSettingsReader::Start(const std::vector<int>& entries)
{
    // Every Start clears the results, stages, readers and counters, so a reader object can be
    // started again.
    FResults.assign(FCatalogue.Entries().size(), TReadResult{});
    FStages.clear();
    FReaders.clear();
    FTotal = int(entries.size());
    FSettled = 0;
    FLoads = 0;
    TStage plain;
    std::map<int, TStage> programs;
    for (int entry : entries) {
        const int program = FCatalogue.Entries()[std::size_t(entry)].Program;
        if (program == 0) {
            plain.Entries.push_back(entry);
        } else {
            programs[program].Program = program;
            programs[program].Entries.push_back(entry);
        }
    }
    if (!plain.Entries.empty())
        FStages.push_back(plain);
    for (auto& [number, stage] : programs)
        FStages.push_back(stage);
    // With nothing to read, Finished still comes from the event loop after Start returns, just as
    // it does when there are stages.
    if (FStages.empty()) {
        QTimer::singleShot(0, this, [this] { Q_EMIT Finished(); });
        return;
    }
    RunStage(0);
}

int TSettingsReader::Requests() const
{
    int requests = FLoads;
    for (const auto& reader : FReaders)
        requests += reader->Requests();
    return requests;
}

QStringList TSettingsReader::Fallbacks() const
{
    QStringList fallbacks;
    for (std::size_t i = 0; i < FReaders.size(); ++i)
        fallbacks << FReaders[i]->Fallbacks();
    return fallbacks;
}

void TSettingsReader::RunStage(std::size_t stage)
{
    if (stage >= FStages.size()) {
        Q_EMIT Finished();
        return;
    }
    const int program = FStages[stage].Program;
    if (program == 0) {
        ReadStage(stage);
        return;
    }
    // The program's registers show the working set: the program is loaded into it first.
    const TRegisterTransaction load =
        FCatalogue.Command(QStringLiteral("K7180CmdsUser_LoadProgram"), Dec2Hex(program, 4));
    // A refused load sends nothing; each entry of the stage is settled with the refusal text and
    // the next stage runs.
    if (!load) {
        for (int entry : FStages[stage].Entries)
            Settle(entry, {{}, {}, load.Refusal});
        RunStage(stage + 1);
        return;
    }
    load.Item->Owner = {
        this, [this, stage, program](const TComQueueItemPtr& item) {
            // Only a confirmed write lets the stage read; any other outcome settles the entries
            // with the program number and the failure text.
            if (item->IsConfirmedWrite()) {
                ReadStage(stage);
                return;
            }
            const QString why =
                QStringLiteral("program %1 was not loaded (%2)").arg(program).arg(item->FailureText());
            for (int entry : FStages[stage].Entries)
                Settle(entry, {{}, {}, why});
            RunStage(stage + 1);
        }};
    // Each sent load counts toward Requests alongside the block readers' own requests.
    ++FLoads;
    FSend(load.Item);
}

void TSettingsReader::ReadStage(std::size_t stage)
{
    std::vector<TReadTarget> targets;
    for (int entry : FStages[stage].Entries)
        targets.push_back(FCatalogue.Entries()[std::size_t(entry)].Target);
    // The readers are kept in FReaders so that each one outlives its Finished signal and its
    // counts stay available to Requests and Fallbacks.
    FReaders.push_back(std::make_unique<TBlockReader>(FCatalogue.Map(), FSend));
    TBlockReader* reader = FReaders.back().get();
    reader->SingleReads = SingleReads;
    // A stage's progress is offset by the entries already settled, so the total keeps rising
    // across stages.
    connect(reader, &TBlockReader::Progress, this,
            [this](int done, int) { Q_EMIT Progress(FSettled + done, FTotal); });
    connect(reader, &TBlockReader::Finished, this, [this, stage, reader] { StageRead(stage, *reader); });
    reader->Start(std::move(targets));
}

void TSettingsReader::StageRead(std::size_t stage, const TBlockReader& reader)
{
    const std::vector<int>& entries = FStages[stage].Entries;
    // The reader's results follow the order of the targets it was given, which is the stage's
    // entry order.
    for (std::size_t i = 0; i < entries.size(); ++i)
        FResults[std::size_t(entries[i])] = reader.Results()[i];
    FSettled += int(entries.size());
    RunStage(stage + 1);
}

void TSettingsReader::Settle(int entry, const TReadResult& result)
{
    FResults[std::size_t(entry)] = result;
    ++FSettled;
    Q_EMIT Progress(FSettled, FTotal);
}
