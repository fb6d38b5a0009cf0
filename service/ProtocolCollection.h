// What "Print Protocol..." of a window reads before it prints, read and kept the same way, without the
// window: the pump reads its identity, the detector runs its protocol collection, the autosampler reads what
// "Read All" reads, one read per register in the window's order. A read that brings no value (no answer,
// refused, never sent) leaves its field empty and is named in Failures(): it never becomes a value.
#pragma once

#include "comm/ComQueueItem.h"
#include "reports/ReportData.h"
#include "reports/ReportTypes.h"

#include <QObject>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class TModbus;
class TK6040ProtocolCollection;

class TProtocolCollection : public QObject
{
    Q_OBJECT
public:
    using TSend = std::function<void(const TComQueueItemPtr&)>;

    TProtocolCollection(TActiveInstrument kind, TSend send, QObject* parent = nullptr);
    ~TProtocolCollection() override;

    // The register map the instrument kind speaks: K2040, K6040 or K7180.
    static QString MapName(TActiveInstrument kind);
    // The reads, in the window's order.
    QStringList Fields() const;

    // Queues every read; Finished comes once each was reported.
    void Start();

    // The records as the window would hold them now, dated today; fields of failed reads are empty.
    TReportData Data() const;
    // "Serial: no answer", one per read without a value, in read order.
    QStringList Failures() const;
    // The registers of those reads.
    QStringList Unread() const;

Q_SIGNALS:
    void Finished();

private:
    void Send(const TComQueueItemPtr& item);
    void Reported(const TComQueueItemPtr& item);
    void Store(const TComQueueItem& item);
    void Blank(const QString& field);
    void End();

    TActiveInstrument FKind;
    TSend FSend;
    std::unique_ptr<TModbus> FMap;
    std::unique_ptr<TK6040ProtocolCollection> FDetector;
    TReportData FData;
    std::vector<TComQueueItemPtr> FItems;
    int FReported = 0;
    bool FEnded = false;
};
