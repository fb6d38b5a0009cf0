// Collects what the detector's printed protocol shows: the identity into the identity record and the
// calibration and lamp values into the parameter record, read in one go. The last read, the integration
// time, ends the collection, answered or not; an item that never went out (the line closed) ends it
// incomplete.
#pragma once

#include "comm/ComQueueItem.h"
#include "modbus/DeviceData.h"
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

    TK6040ProtocolCollection(const TModbus& map, TCommon_Data_DeviceData& identity, TK6040_Params& params,
                             TSend send, QObject* parent = nullptr);

    // The reads, in the order they are queued.
    static const QStringList& Fields();

    // Queues every read; false when a collection is running already.
    bool Start();
    void Cancel();
    // True from the first queued read until the collection ends.
    bool WaitForData = false;

    // Every reported item goes through here; true when it was one of the collection's own.
    bool Received(const TComQueueItemPtr& item);

Q_SIGNALS:
    // The integration time as the record holds it, for the panel's edit.
    void IntegrationTimeRead(const QString& text);
    // `complete`: every read was answered or timed out; false when the line closed first.
    void Finished(bool complete);

private:
    void Store(const TComQueueItem& item);
    void End(bool complete);

    const TModbus& FMap;
    TCommon_Data_DeviceData& FIdentity;
    TK6040_Params& FParams;
    TSend FSend;
    std::vector<TComQueueItemPtr> FItems;
};
