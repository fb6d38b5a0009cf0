// What a restore changes: the settings whose saved digits differ from what the instrument holds now, and
// the writes that put them back in the order the panels write them. The identity goes back only as the
// identity page writes it (unlocked before, stored after); a program's registers go into the working set of
// that program, which is then stored under its number. All writes share one batch, so the engine sends
// nothing after the first write that is refused or goes unanswered.
#pragma once

#include "comm/BlockRead.h"

#include <vector>

class TSettingsCatalogue;
struct TBackup;

struct TDifference
{
    int Entry = -1;  // in the catalogue
    QString Current; // the digits the instrument holds
    QString Saved;   // the digits of the backup
};

// The catalogue's entries whose saved digits differ from `current` (the results of reading the catalogue),
// in catalogue order. Entries the backup does not hold, or that could not be read now, are not among them.
std::vector<TDifference> FindDifferences(const TSettingsCatalogue& catalogue, const TBackup& backup,
                                         const std::vector<TReadResult>& current);

struct TRestoreWrite
{
    TComQueueItemPtr Item;
    int Difference = -1; // the difference it writes; -1 for an unlock, a store or a program load
    QString Label;       // "u32_Depth_NI (program 2)", "CommonCmdsOwner_Enable_Write=8627"
};

struct TRestorePlan
{
    std::vector<TRestoreWrite> Writes;
    std::vector<int> Kept; // differences not written: the identity without `withIdentity`, and what no
                           // panel writes (device class, firmware version)
    QString Refusal;       // a value no write can carry; nothing is to be sent then
};

TRestorePlan PlanRestore(const TSettingsCatalogue& catalogue, const std::vector<TDifference>& differences,
                         bool withIdentity);
