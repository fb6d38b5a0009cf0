// A script run as one entry of the service journal: its motion writes are not journalled one by one.
#pragma once

#include "journal/JournalEntry.h"

class TScriptEngine;

// The last run of `engine`, read from the script file `file` (its name only; empty for an unsaved script),
// once it has finished.
TJournalScriptRun JournalRunOf(const TScriptEngine& engine, const QString& file);
