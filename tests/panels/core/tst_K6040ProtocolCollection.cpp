// The collection of the detector's protocol data, with the answers given by hand.
#include "modbus/Modbus.h"
#include "panels/core/K6040ProtocolCollection.h"

#include <QSignalSpy>
#include <QTest>

namespace {

void Answer(const TComQueueItemPtr& item, const QString& data)
{
    item->RxBuffer = item->TxBuffer.mid(1, 4) +
                     QStringLiteral("%1").arg(data.size() / 2, 2, 16, QLatin1Char('0')).toUpper() + data +
                     QStringLiteral("??");
    item->Outcome = TComOutcome::Answered;
}

void TimeOut(const TComQueueItemPtr& item)
{
    item->Outcome = TComOutcome::TimedOut;
    item->IsTimeout = true;
}

} // namespace

class TestK6040ProtocolCollection : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { QLocale::setDefault(QLocale::c()); }
    void fillsBothRecords();
    void timedOutIntegrationTimeStillEnds();
    void closedLineEndsIncomplete();
};

void TestK6040ProtocolCollection::fillsBothRecords()
{
    const TMBK6040 map;
    TCommon_Data_DeviceData identity;
    TK6040_Params params;
    QList<TComQueueItemPtr> sent;
    TK6040ProtocolCollection collection(map, identity, params,
                                        [&sent](const TComQueueItemPtr& item) { sent << item; });
    QSignalSpy finished(&collection, &TK6040ProtocolCollection::Finished);
    QSignalSpy integration(&collection, &TK6040ProtocolCollection::IntegrationTimeRead);
    QVERIFY(collection.Start());
    QVERIFY(collection.WaitForData);
    QVERIFY(!collection.Start()); // one at a time
    QCOMPARE(sent.size(), 17);
    QStringList fields;
    for (const TComQueueItemPtr& item : sent)
        fields << item->Field;
    QCOMPARE(fields, TK6040ProtocolCollection::Fields());

    // Answers as the detector gives them; 32-bit values low word first on the line.
    const QMap<QString, QString> answers = {
        {"ManufacturerDeviceID", "4B36303430000000000000000000000000000000"},
        {"Serial", "3030303132000000"},
        {"DeviceClass", "0020"},
        {"Version", "007B"},
        {"Options", "0003"},
        {"u16_DAC_Offset_Zero_1", "1D7E"},
        {"u16_DAC_Offset_Span_1", "55F0"},
        {"u16_FilterWL", "018B"},
        {"u32_Runtime_D2", "13880000"}, // 5000 s
        {"u32_Ignitions_D2", "01380000"},
        {"u32_Energy_D2", "00550000"},
        {"u16_Integration_Time", "007D"},
    };
    for (const TComQueueItemPtr& item : sent) {
        if (answers.contains(item->Field))
            Answer(item, answers.value(item->Field));
        else
            TimeOut(item);
        QVERIFY(collection.Received(item));
        QVERIFY(!collection.Received(item)); // each counts once
    }
    QCOMPARE(finished.size(), 1);
    QCOMPARE(finished.first().at(0).toBool(), true);
    QVERIFY(!collection.WaitForData);
    QCOMPARE(integration.first().at(0).toString(), QStringLiteral("12.5"));

    QCOMPARE(identity.ManufacturerDeviceID, QStringLiteral("K6040"));
    QCOMPARE(identity.Serial, QStringLiteral("00012"));
    QCOMPARE(identity.Version, QStringLiteral("1.23"));
    QVERIFY(identity.DeviceClass[5] && !identity.DeviceClass[0]);
    QVERIFY(identity.Options[0] && identity.Options[1] && !identity.Options[2]);
    QVERIFY(identity.OEMID.isEmpty()); // timed out

    QCOMPARE(params.u16_DAC_Offset_Zero_1, QStringLiteral("7550"));
    QCOMPARE(params.u16_DAC_Offset_Span_1, QStringLiteral("22000"));
    QCOMPARE(params.u16_DAC_Offset_Zero_2, QStringLiteral("0")); // timed out: empty data
    QCOMPARE(params.Raw.u16_DAC_Offset_Zero_2, QString());
    QCOMPARE(params.u16_FilterWL, QStringLiteral("395"));
    QCOMPARE(params.u32_Runtime_D2, QStringLiteral("1.4"));
    QCOMPARE(params.Raw.u32_Runtime_D2, QStringLiteral("00001388"));
    QCOMPARE(params.u32_Ignitions_D2, QStringLiteral("312"));
    QCOMPARE(params.u32_Energy_D2, QStringLiteral("85"));
    QCOMPARE(params.Raw.u32_Energy_D2, QStringLiteral("00000055"));
    QCOMPARE(params.u16_Integration_Time, QStringLiteral("12.5"));
    QCOMPARE(params.Raw.u16_Integration_Time, QStringLiteral("007D"));
}

void TestK6040ProtocolCollection::timedOutIntegrationTimeStillEnds()
{
    const TMBK6040 map;
    TCommon_Data_DeviceData identity;
    TK6040_Params params;
    QList<TComQueueItemPtr> sent;
    TK6040ProtocolCollection collection(map, identity, params,
                                        [&sent](const TComQueueItemPtr& item) { sent << item; });
    QSignalSpy finished(&collection, &TK6040ProtocolCollection::Finished);
    QVERIFY(collection.Start());
    for (const TComQueueItemPtr& item : sent) {
        TimeOut(item);
        QVERIFY(collection.Received(item));
    }
    QCOMPARE(finished.size(), 1);
    QCOMPARE(finished.first().at(0).toBool(), true);
    QCOMPARE(params.u16_Integration_Time, QStringLiteral("0.0"));
    QCOMPARE(params.u32_Runtime_D2, QStringLiteral("0.0"));
}

void TestK6040ProtocolCollection::closedLineEndsIncomplete()
{
    const TMBK6040 map;
    TCommon_Data_DeviceData identity;
    TK6040_Params params;
    QList<TComQueueItemPtr> sent;
    TK6040ProtocolCollection collection(map, identity, params,
                                        [&sent](const TComQueueItemPtr& item) { sent << item; });
    QSignalSpy finished(&collection, &TK6040ProtocolCollection::Finished);
    QVERIFY(collection.Start());
    Answer(sent[0], "4B36303430000000000000000000000000000000");
    QVERIFY(collection.Received(sent[0]));
    sent[1]->Outcome = TComOutcome::NotSent;
    QVERIFY(collection.Received(sent[1]));
    QCOMPARE(finished.size(), 1);
    QCOMPARE(finished.first().at(0).toBool(), false);
    QVERIFY(!collection.WaitForData);
    // What comes back later belongs to nobody.
    sent[2]->Outcome = TComOutcome::NotSent;
    QVERIFY(!collection.Received(sent[2]));
    QCOMPARE(finished.size(), 1);
}

QTEST_GUILESS_MAIN(TestK6040ProtocolCollection)
#include "tst_K6040ProtocolCollection.moc"
