/*
 * Turns a finished script engine into one journal entry. The entry holds the file name without its
 * folder, the line count and the passes begun. The end is "completed" if the engine completed,
 * "failed" when a stop message is set, and "stopped" otherwise.
 */
#include "autosampler/core/ScriptJournal.h"

#include "autosampler/core/ScriptEngine.h"

#include <QFileInfo>

TJournalScriptRun JournalRunOf(const TScriptEngine& engine, const QString& file)
{
    TJournalScriptRun run;
    run.File = file.isEmpty() ? QString() : QFileInfo(file).fileName();
    run.Lines = engine.LineCount();
    run.Cycles = engine.PassesBegun();
    if (engine.Completed()) {
        run.End = TScriptRunEnd::Completed;
    } else if (!engine.StopMessage().isEmpty()) {
        run.End = TScriptRunEnd::Failed;
        run.Detail = engine.StopMessage();
    } else {
        run.End = TScriptRunEnd::Stopped;
        run.Detail = QStringLiteral("Stopped at line %1.").arg(engine.Index() + 1);
    }
    return run;
}
