/*
 * Checks the splitter that turns chunks of received bytes into Packet signals. A packet starts
 * after the start text, which is ":" unless changed, ends at a carriage return, and is emitted
 * without either. Bytes outside a packet, stray line feeds and packets of 1024 characters or more
 * are dropped, and a complete start text seen before the end restarts the packet. The start text
 * can be several characters and may itself arrive split across reads; an empty one is refused, and
 * changing it forgets a half-read packet.
 */
#include "comm/ComDataPacket.h"

#include <QSignalSpy>
#include <QTest>

class TestComDataPacket : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void split_data();
    void split();
    void startTextChange();
};

// Each row feeds its chunks in order to one splitter and lists every packet that must be emitted,
// in order.
void TestComDataPacket::split_data()
{
    QTest::addColumn<QString>("start");
    QTest::addColumn<QByteArrayList>("chunks");
    QTest::addColumn<QStringList>("packets");
    QTest::newRow("one answer") << QString(":") << QByteArrayList{":0F03020021CB\r\n"}
                                << QStringList{"0F03020021CB"};
    QTest::newRow("noise before the start")
        << QString(":") << QByteArrayList{"noise:0F03020021CB\r\n"} << QStringList{"0F03020021CB"};
    QTest::newRow("split across reads")
        << QString(":") << QByteArrayList{":0F0302", "0021", "CB\r", "\n"} << QStringList{"0F03020021CB"};
    QTest::newRow("two in one read") << QString(":") << QByteArrayList{":0F03020021CB\r\n:0F0600C80010??\r\n"}
                                     << QStringList{"0F03020021CB", "0F0600C80010??"};
    QTest::newRow("noise without start never forms a packet")
        << QString(":") << QByteArrayList{"0F03020021CB\r\n"} << QStringList{};
    QTest::newRow("no stop yet") << QString(":") << QByteArrayList{":0F03020021CB"} << QStringList{};
    QTest::newRow("line feeds between packets dropped")
        << QString(":") << QByteArrayList{":A\r\n\n\n:B\r"} << QStringList{"A", "B"};
    // A start followed at once by the end still emits a packet, with empty text.
    QTest::newRow("empty packet") << QString(":") << QByteArrayList{":\r\n"} << QStringList{""};
    QTest::newRow("a new start restarts a packet that lost its end")
        << QString(":") << QByteArrayList{":0F03", ":0F03020021CB\r\n"} << QStringList{"0F03020021CB"};
    QTest::newRow("1023 characters are kept")
        << QString(":") << QByteArrayList{":" + QByteArray(1023, 'A') + "\r"}
        << QStringList{QString(1023, 'A')};
    // The limit lies between 1023 and 1024 characters; the oversized packet is thrown away without
    // harming the packet after it.
    QTest::newRow("1024 characters are thrown away")
        << QString(":") << QByteArrayList{":" + QByteArray(1024, 'A') + "\r\n", ":0F\r\n"}
        << QStringList{"0F"};
    QTest::newRow("8-bit bytes become characters one to one")
        << QString(":") << QByteArrayList{":\xB5\xFF\r"} << QStringList{QString::fromLatin1("\xB5\xFF")};

    // The degasser's vacuum answers, split on ":0F" (LRC of 0F 04 02 03 20 is C8).
    const QString slave = QStringLiteral(":0F");
    QTest::newRow("start text: one answer")
        << slave << QByteArrayList{":0F04020320C8\r\n"} << QStringList{"04020320C8"};
    QTest::newRow("start text split across reads")
        << slave << QByteArrayList{":", "0", "F0402", "0320C8\r\n"} << QStringList{"04020320C8"};
    QTest::newRow("start text: a colon alone does not start")
        << slave << QByteArrayList{":0A0402\r\n"} << QStringList{};
    QTest::newRow("start text: another slave's answer is skipped")
        << slave << QByteArrayList{":1104020320C6\r\n:0F04020320C8\r\n"} << QStringList{"04020320C8"};
    QTest::newRow("start text: a new start restarts a packet that lost its end")
        << slave << QByteArrayList{":0F0402", ":0F04020320C8\r"} << QStringList{"04020320C8"};
    // Inside a packet a partial start such as ":0" is just data; only the whole start text
    // restarts the packet.
    QTest::newRow("start text: part of a start inside a packet is kept")
        << slave << QByteArrayList{":0F04:0\r"} << QStringList{"04:0"};
    // After "::" the second colon still begins a match of ":0F".
    QTest::newRow("start text after a doubled first character")
        << slave << QByteArrayList{"::0F01\r"} << QStringList{"01"};
    QTest::newRow("start text after noise") << slave << QByteArrayList{"xx:0", "F01\r"} << QStringList{"01"};
    QTest::newRow("start text: 1024 characters are thrown away")
        << slave << QByteArrayList{":0F" + QByteArray(1024, 'A') + "\r\n", ":0F01\r\n"} << QStringList{"01"};
}

// Collects the text argument of every Packet signal emitted while the chunks are fed.
void TestComDataPacket::split()
{
    QFETCH(QString, start);
    QFETCH(QByteArrayList, chunks);
    QFETCH(QStringList, packets);
    TComDataPacket splitter;
    QVERIFY(splitter.SetStartString(start));
    QSignalSpy spy(&splitter, &TComDataPacket::Packet);
    for (const QByteArray& chunk : chunks)
        splitter.Feed(chunk);
    QStringList got;
    for (const QList<QVariant>& args : spy)
        got << args.at(0).toString();
    QCOMPARE(got, packets);
}

void TestComDataPacket::startTextChange()
{
    TComDataPacket splitter;
    QSignalSpy spy(&splitter, &TComDataPacket::Packet);
    QCOMPARE(splitter.StartString(), QStringLiteral(":"));
    // An empty start text is refused, and the previous one stays.
    QVERIFY(!splitter.SetStartString(QString()));
    QCOMPARE(splitter.StartString(), QStringLiteral(":"));

    // A packet begun under the old start text is forgotten.
    splitter.Feed(":0F0402");
    // Changing the start text discards the half-read packet, so the rest of it, fed next, forms no
    // packet.
    QVERIFY(splitter.SetStartString(QStringLiteral(":0F")));
    splitter.Feed("0320C8\r\n");
    QCOMPARE(spy.size(), 0);
    splitter.Feed(":0F01\r");
    QCOMPARE(spy.size(), 1);
    QCOMPARE(spy.at(0).at(0).toString(), QStringLiteral("01"));
}

QTEST_GUILESS_MAIN(TestComDataPacket)
#include "tst_ComDataPacket.moc"
