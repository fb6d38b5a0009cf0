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

// A read that got no answer: only the outcome and the time-out flag are set, and RxBuffer stays as
// it was.
void TimeOut(const TComQueueItemPtr& item)
{
    item->Outcome = TComOutcome::TimedOut;
    item->IsTimeout = true;
}

// An exception answer: the request's function code with bit 0x80 set, so "04" becomes "84",
// followed by exception code 02. Like Answer, it has no leading ':'.
void Refuse(const TComQueueItemPtr& item)
{
    item->RxBuffer =
        item->TxBuffer.mid(1, 2) +
        QStringLiteral("%1").arg(item->TxBuffer.mid(3, 2).toInt(nullptr, 16) | 0x80, 2, 16).toUpper() +
        QStringLiteral("02??");
    item->Outcome = TComOutcome::Answered;
}

// What a record held before the collection: none of it may turn into a zero or an empty text.
TK6040_Params EarlierParams()
{
    TK6040_Params params;
    params.u16_DAC_Offset_Zero_1 = "7000";
    params.u16_DAC_Offset_Zero_2 = "7001";
    params.u16_DAC_Offset_Span_1 = "21000";
    params.u16_DAC_Offset_Span_2 = "21001";
    params.u16_Integration_Time = "126.0";
    params.u16_FilterWL = "400";
    params.u32_Runtime_D2 = "2.0";
    params.u32_Ignitions_D2 = "17";
    params.u32_Energy_D2 = "90";
    // Only two raw fields are filled, so Raw.u16_DAC_Offset_Zero_2 starts empty, which
    // fillsBothRecords relies on.
    params.Raw.u16_Integration_Time = "04E7";
    params.Raw.u32_Runtime_D2 = "00001C20";
    return params;
}

// Every text is set, and bit 5 of DeviceClass and bit 1 of Options are on, so a kept, overwritten
// or cleared value can be told apart after the collection.
TCommon_Data_DeviceData EarlierIdentity()
{
    TCommon_Data_DeviceData identity;
    identity.ManufacturerDeviceID = "K6040";
    identity.ManufacturerID = "ORVAN";
    identity.OEMID = "OEM";
    identity.Serial = "00011";
    identity.Version = "1.22";
    identity.DeviceClass[5] = true;
    identity.Options[1] = true;
    return identity;
}

} // namespace

class TestK6040ProtocolCollection : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // With the C locale, texts such as "126.0" do not depend on the machine's settings.
    void initTestCase() { QLocale::setDefault(QLocale::c()); }
    void fillsBothRecords();
    void readsWithoutValueChangeNothing_data();
    void readsWithoutValueChangeNothing();
    void closedLineEndsIncomplete();
};

void TestK6040ProtocolCollection::fillsBothRecords()
{
    // The collection never touches a port: each item goes to the lambda, which only records it,
    // and every answer is handed back by hand through Received.
    const TMBK6040 map;
    TCommon_Data_DeviceData identity = EarlierIdentity();
    TK6040_Params params = EarlierParams();
    QList<TComQueueItemPtr> sent;
    TK6040ProtocolCollection collection(map, identity, params,
                                        [&sent](const TComQueueItemPtr& item) { sent << item; });
    QSignalSpy finished(&collection, &TK6040ProtocolCollection::Finished);
    QSignalSpy integration(&collection, &TK6040ProtocolCollection::IntegrationTimeRead);
    QVERIFY(collection.Start());
    // WaitForData stays true from Start until Finished is emitted.
    QVERIFY(collection.WaitForData);
    QVERIFY(!collection.Start()); // one at a time
    // 17 reads in the order of Fields(). Twelve of them are answered below and the other five time
    // out.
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
        {"u16_Integration_Time", "04E7"}, // 125.5 ms, shown "126.0"
    };
    // Items are answered or timed out in sending order. Received accepts each item only once.
    for (const TComQueueItemPtr& item : sent) {
        if (answers.contains(item->Field))
            Answer(item, answers.value(item->Field));
        else
            TimeOut(item);
        QVERIFY(collection.Received(item));
        QVERIFY(!collection.Received(item)); // each counts once
    }
    // Finished comes once, after the last of the 17 items, and carries true even though five reads
    // brought nothing.
    QCOMPARE(finished.size(), 1);
    QCOMPARE(finished.first().at(0).toBool(), true);
    QVERIFY(!collection.WaitForData);
    // IntegrationTimeRead carries the register's raw hex text, not the shown value.
    QCOMPARE(integration.first().at(0).toString(), QStringLiteral("04E7"));
    // The reads that brought nothing are listed, in their order, with why.
    QCOMPARE(collection.FailedFields(), (QStringList{"ManufacturerID", "OEMDeviceID", "OEMID",
                                                     "u16_DAC_Offset_Zero_2", "u16_DAC_Offset_Span_2"}));
    QCOMPARE(collection.Failures().front().Why, QStringLiteral("no answer"));
    // 12 is the number of entries in answers; every answered read counts, and no timed-out one
    // does.
    QCOMPARE(collection.ValuesRead(), 12);
    QVERIFY(collection.CutOff().isEmpty());

    QCOMPARE(identity.ManufacturerDeviceID, QStringLiteral("K6040"));
    QCOMPARE(identity.Serial, QStringLiteral("00012"));
    // "007B" is 123, shown as "1.23". "0020" sets only DeviceClass bit 5, and "0003" sets Options
    // bits 0 and 1. The bits that are clear in the answer become false.
    QCOMPARE(identity.Version, QStringLiteral("1.23"));
    QVERIFY(identity.DeviceClass[5] && !identity.DeviceClass[0]);
    QVERIFY(identity.Options[0] && identity.Options[1] && !identity.Options[2]);
    QCOMPARE(identity.OEMID, QStringLiteral("OEM")); // timed out: as it was
    QCOMPARE(identity.ManufacturerID, QStringLiteral("ORVAN"));

    // 0x1D7E is 7550 and 0x55F0 is 22000, stored in decimal.
    QCOMPARE(params.u16_DAC_Offset_Zero_1, QStringLiteral("7550"));
    QCOMPARE(params.u16_DAC_Offset_Span_1, QStringLiteral("22000"));
    QCOMPARE(params.u16_DAC_Offset_Zero_2, QStringLiteral("7001")); // timed out: as it was
    // A field that timed out also keeps its raw text, which is empty here as EarlierParams left
    // it.
    QCOMPARE(params.Raw.u16_DAC_Offset_Zero_2, QString());
    QCOMPARE(params.u16_FilterWL, QStringLiteral("395"));
    // The line's two words are swapped for the raw field: "13880000" becomes "00001388", which is
    // 5000. The shown "1.4", like the earlier "2.0" beside raw 00001C20 (7200), fits hours to one
    // decimal.
    QCOMPARE(params.u32_Runtime_D2, QStringLiteral("1.4"));
    QCOMPARE(params.Raw.u32_Runtime_D2, QStringLiteral("00001388"));
    // 0x0138 is 312 and 0x0055 is 85, each after the same word swap.
    QCOMPARE(params.u32_Ignitions_D2, QStringLiteral("312"));
    QCOMPARE(params.u32_Energy_D2, QStringLiteral("85"));
    QCOMPARE(params.Raw.u32_Energy_D2, QStringLiteral("00000055"));
    // Shown in three significant digits, kept in the register's own digits for the raw field.
    QCOMPARE(params.u16_Integration_Time, QStringLiteral("126.0"));
    QCOMPARE(params.Raw.u16_Integration_Time, QStringLiteral("04E7"));
}

void TestK6040ProtocolCollection::readsWithoutValueChangeNothing_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("why");
    // In each row every item meets the same fault, and why is the text that every failure must
    // carry.
    QTest::newRow("time-out") << "time-out"
                              << "no answer";
    QTest::newRow("exception answer") << "exception"
                                      << "refused: exception 02, illegal data address";
}

void TestK6040ProtocolCollection::readsWithoutValueChangeNothing()
{
    QFETCH(QString, fault);
    QFETCH(QString, why);
    const TMBK6040 map;
    TCommon_Data_DeviceData identity = EarlierIdentity();
    TK6040_Params params = EarlierParams();
    QList<TComQueueItemPtr> sent;
    TK6040ProtocolCollection collection(map, identity, params,
                                        [&sent](const TComQueueItemPtr& item) { sent << item; });
    QSignalSpy finished(&collection, &TK6040ProtocolCollection::Finished);
    QSignalSpy integration(&collection, &TK6040ProtocolCollection::IntegrationTimeRead);
    QVERIFY(collection.Start());
    for (const TComQueueItemPtr& item : sent) {
        if (fault == "time-out")
            TimeOut(item);
        else
            Refuse(item);
        // A failed item is accepted like an answered one; it counts as reported.
        QVERIFY(collection.Received(item));
    }
    // Every read was reported: the protocol may open, asking about all of them first.
    QCOMPARE(finished.size(), 1);
    QCOMPARE(finished.first().at(0).toBool(), true);
    QCOMPARE(collection.FailedFields(), TK6040ProtocolCollection::Fields());
    for (const TK6040ProtocolCollection::TFailure& failure : collection.Failures())
        QCOMPARE(failure.Why, why);
    // With no answers nothing is counted, IntegrationTimeRead is not emitted, and both records
    // keep every value they held.
    QCOMPARE(collection.ValuesRead(), 0);
    QCOMPARE(integration.size(), 0);
    QCOMPARE(params, EarlierParams());
    QCOMPARE(identity.ManufacturerDeviceID, EarlierIdentity().ManufacturerDeviceID);
    QCOMPARE(identity.Serial, EarlierIdentity().Serial);
    QCOMPARE(identity.Version, EarlierIdentity().Version);
    QCOMPARE(identity.DeviceClass, EarlierIdentity().DeviceClass);
    QCOMPARE(identity.Options, EarlierIdentity().Options);
}

void TestK6040ProtocolCollection::closedLineEndsIncomplete()
{
    const TMBK6040 map;
    // A default identity this time, so the answered ManufacturerDeviceID is the only field that
    // can change.
    TCommon_Data_DeviceData identity;
    TK6040_Params params = EarlierParams();
    QList<TComQueueItemPtr> sent;
    TK6040ProtocolCollection collection(map, identity, params,
                                        [&sent](const TComQueueItemPtr& item) { sent << item; });
    QSignalSpy finished(&collection, &TK6040ProtocolCollection::Finished);
    QVERIFY(collection.Start());
    Answer(sent[0], "4B36303430000000000000000000000000000000");
    QVERIFY(collection.Received(sent[0]));
    // NotSent means the line was closed before the item went out. It ends the collection at once
    // instead of counting as one failed read.
    sent[1]->Outcome = TComOutcome::NotSent;
    QVERIFY(collection.Received(sent[1]));
    QCOMPARE(finished.size(), 1);
    // Finished carries false, and CutOff holds the reason.
    QCOMPARE(finished.first().at(0).toBool(), false);
    QVERIFY(!collection.WaitForData);
    QCOMPARE(collection.CutOff(), QStringLiteral("not sent: the line was closed"));
    QCOMPARE(collection.ValuesRead(), 1);
    // Only the cut-off item is listed: the 15 reads after it are neither failures nor counted, and
    // the one answer changed only identity.
    QCOMPARE(collection.FailedFields(), QStringList{"ManufacturerID"});
    QCOMPARE(params, EarlierParams());
    // What comes back later belongs to nobody.
    sent[2]->Outcome = TComOutcome::NotSent;
    // Once the collection has ended, Received refuses any further item and Finished is not emitted
    // again.
    QVERIFY(!collection.Received(sent[2]));
    QCOMPARE(finished.size(), 1);
}

QTEST_GUILESS_MAIN(TestK6040ProtocolCollection)
#include "tst_K6040ProtocolCollection.moc"
