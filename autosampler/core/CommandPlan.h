// What one button sends, worked out before anything is queued: the reads and writes in their order, and,
// when a typed value cannot be sent, the refusal that ends the sequence there. The writes planned before
// the refusal are still sent, as a typing error has always left them queued.
#pragma once

#include "modbus/ModbusTypes.h"

#include <QHash>
#include <QList>
#include <QString>

struct TPlannedTransaction
{
    TModBusAccess Access = mbaRead;
    QString Field;
    QString Data; // register text of a write
};

struct TCommandPlan
{
    QList<TPlannedTransaction> Items;
    QString Refusal; // empty when every value could be sent

    bool Complete() const { return Refusal.isEmpty(); }
    void Read(const QString& field) { Items.append({mbaRead, field, {}}); }
    void Write(const QString& field, const QString& data) { Items.append({mbaWrite, field, data}); }
    int Writes() const
    {
        int writes = 0;
        for (const TPlannedTransaction& item : Items)
            writes += item.Access == mbaWrite ? 1 : 0;
        return writes;
    }
};

// Registers whose controls nobody changed since they were read, with the digits that were read: their
// writes send those digits back as they are, never a value converted again from a rounded display.
using TUntouchedDigits = QHash<QString, QString>;
