// A settings backup file: JSON with a format name and version, the register map, when and by which program
// it was saved, the instrument's identity, how it was read, and every saved value as the register's digits
// (with the panel's caption and shown value beside them, for people). A file is taken whole or refused with
// one line that says why.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QStringList>

#include <optional>
#include <vector>

struct TBackupValue
{
    QString Register;
    int Program = 0; // 1 to 10 for a register of an analysis program
    QString Group;
    QString Caption;
    QString Digits; // 4 hex digits per register, values most significant word first
    QString Shown;  // as a panel shows it
};

struct TBackup
{
    static constexpr int FormatVersion = 1;
    // Files larger than this are no backup of an instrument's settings.
    static constexpr qint64 MaxFileSize = 4 * 1024 * 1024;

    QString Map;
    QDateTime Saved; // UTC
    QString Program; // "orvan-cli 0.1.0"
    QString Port;
    bool SingleReads = false;
    QStringList Fallbacks; // the blocks the instrument refused, read one by one
    QStringList Missing;   // values that could not be read: "Serial: no answer"
    std::vector<TBackupValue> Values;

    const TBackupValue* Find(const QString& reg, int program = 0) const;
};

QByteArray BackupJson(const TBackup& backup);
// A backup file's contents; on anything else nothing, and `error` says in one line what is wrong.
std::optional<TBackup> ReadBackupJson(const QByteArray& json, QString& error);
