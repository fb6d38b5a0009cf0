// Reads the entries of a settings catalogue: everything but the analysis programs in block reads (or one
// read per register), then each program the way the program page reads it: the program is loaded into
// the working set (K7180CmdsUser_LoadProgram), then its registers are read.
#pragma once

#include "comm/BlockRead.h"

#include <QObject>

#include <memory>
#include <vector>

class TSettingsCatalogue;

class TSettingsReader : public QObject
{
    Q_OBJECT
public:
    using TSend = std::function<void(const TComQueueItemPtr&)>;

    TSettingsReader(const TSettingsCatalogue& catalogue, TSend send, QObject* parent = nullptr);

    bool SingleReads = false;

    // Reads the catalogue's entries `entries` (indices); Finished comes once each has a value or a failure.
    void Start(const std::vector<int>& entries);

    // By catalogue index; entries not asked for stay empty.
    const std::vector<TReadResult>& Results() const { return FResults; }
    int Requests() const;
    QStringList Fallbacks() const;

Q_SIGNALS:
    void Progress(int done, int total);
    void Finished();

private:
    struct TStage
    {
        int Program = 0; // loaded before the stage's reads; 0: none
        std::vector<int> Entries;
    };

    void RunStage(std::size_t stage);
    void ReadStage(std::size_t stage);
    void StageRead(std::size_t stage, const TBlockReader& reader);
    void Settle(int entry, const TReadResult& result);

    const TSettingsCatalogue& FCatalogue;
    TSend FSend;
    std::vector<TStage> FStages;
    std::vector<std::unique_ptr<TBlockReader>> FReaders;
    std::vector<TReadResult> FResults;
    int FTotal = 0;
    int FSettled = 0;
    int FLoads = 0;
};
