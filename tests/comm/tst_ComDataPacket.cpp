#include "comm/ComDataPacket.h"

#include <QSignalSpy>
#include <QTest>

class TestComDataPacket : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void split_data();
    void split();
};

void TestComDataPacket::split_data()
{
    QTest::addColumn<QByteArrayList>("chunks");
    QTest::addColumn<QStringList>("packets");
    QTest::newRow("one answer") << QByteArrayList{":0F03020021CB\r\n"} << QStringList{"0F03020021CB"};
    QTest::newRow("noise before the start") << QByteArrayList{"noise:0F03020021CB\r\n"} << QStringList{"0F03020021CB"};
    QTest::newRow("split across reads") << QByteArrayList{":0F0302", "0021", "CB\r", "\n"} << QStringList{"0F03020021CB"};
    QTest::newRow("two in one read") << QByteArrayList{":0F03020021CB\r\n:0F0600C80010??\r\n"}
                                     << QStringList{"0F03020021CB", "0F0600C80010??"};
    QTest::newRow("noise without start never forms a packet") << QByteArrayList{"0F03020021CB\r\n"} << QStringList{};
    QTest::newRow("no stop yet") << QByteArrayList{":0F03020021CB"} << QStringList{};
    QTest::newRow("line feeds between packets dropped") << QByteArrayList{":A\r\n\n\n:B\r"} << QStringList{"A", "B"};
    QTest::newRow("empty packet") << QByteArrayList{":\r\n"} << QStringList{""};
    QTest::newRow("a new start restarts a packet that lost its end")
        << QByteArrayList{":0F03", ":0F03020021CB\r\n"} << QStringList{"0F03020021CB"};
    QTest::newRow("1023 characters are kept") << QByteArrayList{":" + QByteArray(1023, 'A') + "\r"}
                                              << QStringList{QString(1023, 'A')};
    QTest::newRow("1024 characters are thrown away")
        << QByteArrayList{":" + QByteArray(1024, 'A') + "\r\n", ":0F\r\n"} << QStringList{"0F"};
    QTest::newRow("8-bit bytes become characters one to one") << QByteArrayList{":\xB5\xFF\r"}
                                                               << QStringList{QString::fromLatin1("\xB5\xFF")};
}

void TestComDataPacket::split()
{
    QFETCH(QByteArrayList, chunks);
    QFETCH(QStringList, packets);
    TComDataPacket splitter;
    QSignalSpy spy(&splitter, &TComDataPacket::Packet);
    for (const QByteArray& chunk : chunks)
        splitter.Feed(chunk);
    QStringList got;
    for (const QList<QVariant>& args : spy)
        got << args.at(0).toString();
    QCOMPARE(got, packets);
}

QTEST_GUILESS_MAIN(TestComDataPacket)
#include "tst_ComDataPacket.moc"
