/*
 * Compares a fresh read of the catalogue against a backup, then orders the writes that restore the
 * differing values. FindDifferences pairs each catalogue entry with the read result at the same
 * index. PlanRestore first emits the identity writes (enclosed in the unlock and store commands
 * when the map has the unlock register), then every other difference in difference order,
 * enclosing each run of one program's registers in a load and a save. Any refusal empties the
 * writes; otherwise every write item gets one shared batch.
 */
#include "service/Restore.h"

#include "service/BackupFile.h"
#include "service/SettingsCatalogue.h"
#include "util/StrUtils.h"

std::vector<TDifference> FindDifferences(const TSettingsCatalogue& catalogue, const TBackup& backup,
                                         const std::vector<TReadResult>& current)
{
    std::vector<TDifference> differences;
    // Index i addresses both the catalogue entry and its read result, and the loop stops at the
    // shorter of the two lists.
    for (std::size_t i = 0; i < catalogue.Entries().size() && i < current.size(); ++i) {
        const TCatalogueEntry& entry = catalogue.Entries()[i];
        const TBackupValue* saved = backup.Find(entry.Register, entry.Program);
        if (!saved || !current[i].Ok())
            continue;
        // The comparison ignores case, so "00ab" against "00AB" is no difference; both sides are
        // stored upper-case.
        if (current[i].Data.compare(saved->Digits, Qt::CaseInsensitive) != 0)
            differences.push_back({int(i), current[i].Data.toUpper(), saved->Digits.toUpper()});
    }
    return differences;
}

TRestorePlan PlanRestore(const TSettingsCatalogue& catalogue, const std::vector<TDifference>& differences,
                         bool withIdentity)
{
    TRestorePlan plan;
    const auto entryOf = [&](int difference) -> const TCatalogueEntry& {
        return catalogue.Entries()[std::size_t(differences[std::size_t(difference)].Entry)];
    };
    // A command write carries -1 as its difference and a "reg=data" label; a refusal is recorded
    // in Refusal and planning carries on, so a later refusal replaces an earlier one.
    const auto command = [&](const QString& reg, const QString& data) {
        const TRegisterTransaction write = catalogue.Command(reg, data);
        if (!write)
            plan.Refusal = write.Refusal;
        else
            plan.Writes.push_back({write.Item, -1, reg + QLatin1Char('=') + data});
    };
    const auto value = [&](int difference) {
        const TRegisterTransaction write =
            catalogue.WriteOf(entryOf(difference), differences[std::size_t(difference)].Saved);
        if (!write)
            plan.Refusal = QStringLiteral("%1: %2").arg(entryOf(difference).Name(), write.Refusal);
        else
            plan.Writes.push_back({write.Item, difference, entryOf(difference).Name()});
    };

    std::vector<int> identity;
    // Identity differences are written only with `withIdentity` and only when the entry is
    // writable; every other identity difference goes to Kept.
    for (int d = 0; d < int(differences.size()); ++d) {
        const TCatalogueEntry& entry = entryOf(d);
        if (entry.Identity) {
            if (withIdentity && entry.Writable)
                identity.push_back(d);
            else
                plan.Kept.push_back(d);
        }
    }
    if (!identity.empty()) {
        if (catalogue.IdentityLocked())
            command(QStringLiteral("CommonCmdsOwner_Enable_Write"), QStringLiteral("8627"));
        for (int d : identity)
            value(d);
        if (catalogue.IdentityLocked())
            command(QStringLiteral("CommonCmdsOwner_OrvanDeviceDataSave"), QStringLiteral("0001"));
    }

    // openProgram holds the program whose working set is loaded. Example: differences in programs
    // 2, 2, 3 and then a plain entry produce load 2, two writes, save, load 3, one write, save,
    // and then the plain write.
    int openProgram = 0;
    const auto storeProgram = [&] {
        if (openProgram > 0)
            command(QStringLiteral("K7180CmdsUser_SaveProgram"), QStringLiteral("0000"));
        openProgram = 0;
    };
    for (int d = 0; d < int(differences.size()); ++d) {
        const TCatalogueEntry& entry = entryOf(d);
        if (entry.Identity)
            continue;
        if (entry.Program != openProgram) {
            storeProgram();
            if (entry.Program > 0) {
                // The program's other registers stay as the instrument has them: it is loaded first.
                command(QStringLiteral("K7180CmdsUser_LoadProgram"), Dec2Hex(entry.Program, 4));
                // Setting u32_ProgNumber gives the program's number to the working set that the
                // later save stores.
                command(QStringLiteral("u32_ProgNumber"), Dec2Hex(entry.Program, 8));
                openProgram = entry.Program;
            }
        }
        value(d);
    }
    // Closes a program that is still open after the last difference.
    storeProgram();

    // After a refusal nothing is to be sent, so the writes are cleared; Kept stays filled.
    if (!plan.Refusal.isEmpty()) {
        plan.Writes.clear();
        return plan;
    }
    // With every item in one batch, the engine stops sending after the first write that is refused
    // or goes unanswered.
    const auto batch = std::make_shared<TComBatch>();
    for (const TRestoreWrite& write : plan.Writes)
        write.Item->Batch = batch;
    return plan;
}
