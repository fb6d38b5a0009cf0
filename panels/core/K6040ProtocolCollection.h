// Collects what the detector's printed protocol shows: the identity into the identity record and the
// calibration and lamp values into the parameter record, read in one go. Only a value read goes into a
// record: a read that brings none (a time-out, an exception answer) leaves its field as it was and is
// listed among the failures, which the protocol asks about before it prints. The collection ends once
// every read was reported; a read that never went out (the line closed) cuts it off.
#pragma once

#include "comm/ComQueueItem.h"
#include "modbus/DeviceData.h"
#include "modbus/ModbusCodec.h"
#include "panels/core/K6040Data.h"

#include <QObject>

#include <functional>
#include <vector>

class TModbus;

class TK6040ProtocolCollection : public QObject
{
    Q_OBJECT
public:
    using TSend = std::function<void(const TComQueueItemPtr&)>;

    struct TFailure
    {
        QString Field;
        QString Why; // "no answer", "refused: exception 02, illegal data address", ...
        bool operator==(const TFailure&) const = default;
    };

    TK6040ProtocolCollection(const TModbus& map, TCommon_Data_DeviceData& identity, TK6040_Params& params,
                             TSend send, QObject* parent = nullptr);

    // The reads, in the order they are queued.
    static const QStringList& Fields();

    // Queues every read; false when a collection is running already.
    bool Start();
    // Stops without a word; reports still to come are ignored.
    void Cancel();
    // The line closed or was lost under the collection (`why`: "the line was closed"): it is cut off.
    void LineClosed(const QString& why);
    // True from the first queued read until the collection ends.
    bool WaitForData = false;

    // The reads of the last collection that brought no value, in the order they were reported.
    const std::vector<TFailure>& Failures() const { return FFailures; }
    QStringList FailedFields() const;
    // Reads of the last collection that brought a value.
    int ValuesRead() const { return FValuesRead; }
    // Why the last collection was cut off; empty when it was not.
    const QString& CutOff() const { return FCutOff; }

    // The report of an item; true when it was one of the collection's own.
    bool Received(const TComQueueItemPtr& item);

Q_SIGNALS:
    // The integration time was read, as its register digits: the panel shows it in its edit.
    void IntegrationTimeRead(const QString& digits);
    // `complete`: every read was reported (Failures() lists those without a value); false when the
    // collection was cut off (CutOff() says why).
    void Finished(bool complete);

private:
    void Store(const TComQueueItem& item, const TModBusTokens& tokens);
    void End(bool complete);

    const TModbus& FMap;
    TCommon_Data_DeviceData& FIdentity;
    TK6040_Params& FParams;
    TSend FSend;
    std::vector<TComQueueItemPtr> FItems;
    std::vector<TFailure> FFailures;
    int FValuesRead = 0;
    QString FCutOff;
};
