// The journal as a table, the same in the window, the command line and the CSV export: the columns, their
// captions and the text of each cell, made from the entry when it is shown.
#pragma once

#include "journal/JournalEntry.h"

#include <QStringList>

#include <span>

enum TJournalColumn
{
    jcTime,
    jcUser,
    jcProgram,
    jcPort,
    jcDeviceId,
    jcSerial,
    jcKind,
    jcRegister,
    jcField,
    jcBefore,
    jcWritten,
    jcOutcome,
    JournalColumnCount
};

QString JournalColumnCaption(int column);
QString JournalCellText(const TJournalEntry& entry, int column);
// The words of a kind as the table shows them ("Script Run").
QString JournalKindText(TJournalKind kind);

// The entries as CSV (RFC 4180, CRLF after each record): the captions, then one record per entry, in the
// order given.
QString JournalCsv(std::span<const TJournalEntry* const> entries);
// Writes that CSV to `path` as UTF-8, replacing the file only once it is whole; false with the reason.
bool ExportJournalCsv(const QString& path, std::span<const TJournalEntry* const> entries,
                      QString* error = nullptr);
