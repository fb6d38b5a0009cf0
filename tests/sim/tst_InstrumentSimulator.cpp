/*
 * Sends one Modbus ASCII request at a time through Answer and checks the exact reply text. The
 * tests cover framing and LRC handling, exception answers, the unlock that identity writes need,
 * identity text at another model's addresses, and 32-bit values split low word first. Each test
 * builds its own simulator for a model code, so no state carries from one test to the next. Bank()
 * is read afterwards to see what a write changed.
 */
#include "sim/InstrumentSimulator.h"

#include <QTest>

namespace {
QString Ask(TInstrumentSimulator& sim, const QByteArray& request)
{
    const auto answer = sim.Answer(request);
    return answer ? QString::fromLatin1(*answer) : QStringLiteral("<none>");
}
} // namespace

class TestInstrumentSimulator : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void answers_data();
    void answers();
    void identityWritesNeedTheUnlock();
    void degasserIdentityAtItsOwnAddresses();
    void thirtyTwoBitValuesLowWordFirst();
};

void TestInstrumentSimulator::answers_data()
{
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<QString>("answer");
    // 0F 03 02 00 21 carries the LRC CB in the instruments' documentation.
    QTest::newRow("read with ?? check") << QByteArray(":0F03002C0001??\r\n") << ":0F03020021CB\r\n";
    QTest::newRow("read with a real LRC") << QByteArray(":0F03002C0001C1") << ":0F03020021CB\r\n";
    // A wrong LRC, another slave address, a missing colon or a non-hex digit each get no answer at
    // all.
    QTest::newRow("wrong LRC is ignored") << QByteArray(":0F03002C000100") << "<none>";
    QTest::newRow("other slave is ignored") << QByteArray(":0E03002C0001??") << "<none>";
    QTest::newRow("no start") << QByteArray("0F03002C0001??") << "<none>";
    QTest::newRow("not hex") << QByteArray(":0F03002X0001??") << "<none>";
    QTest::newRow("identity text") << QByteArray(":0F0300280004??") << ":0F0308414231320000000000\r\n";
    QTest::newRow("input register") << QByteArray(":0F0400000002??") << ":0F040400000000E9\r\n";
    QTest::newRow("single write echoes") << QByteArray(":0F0602080064??") << ":0F06020800647D\r\n";
    // An unknown function is answered with the function code plus 0x80 and exception code 01: 2B
    // becomes AB, and the LRC is 100 - (0F+AB+01) = 45. Code 99 already has the top bit set, so it
    // stays 99.
    QTest::newRow("unknown function") << QByteArray(":0F2B0000000A??") << ":0FAB0145\r\n";
    // Answers are upper-case whatever the request's case.
    QTest::newRow("lower-case unknown function") << QByteArray(":0f990000000a??") << ":0F990157\r\n";
    QTest::newRow("lower-case read") << QByteArray(":0f03002c0001??") << ":0F03020021CB\r\n";
    // Reading 0xCC = 204 registers is more than one answer carries, so it is refused with
    // exception 03 under function 83.
    QTest::newRow("read longer than one answer") << QByteArray(":0F03000000CC??") << ":0F83036B\r\n";
}

void TestInstrumentSimulator::answers()
{
    QFETCH(QByteArray, request);
    QFETCH(QString, answer);
    TSimIdentity identity = DefaultIdentity("K3370");
    identity.DeviceClass = 0x21;
    identity.Serial = "AB12";
    TInstrumentSimulator sim("K3370", identity);
    QCOMPARE(Ask(sim, request), answer);
}

void TestInstrumentSimulator::identityWritesNeedTheUnlock()
{
    TInstrumentSimulator sim("K2040");
    const QByteArray writeSerial = ":0F1000280004084E45573100000000??";
    QCOMPARE(Ask(sim, writeSerial), QStringLiteral(":0F90035E\r\n"));
    QCOMPARE(sim.Bank().GetString("Serial"), QStringLiteral("SIM02040"));

    QCOMPARE(Ask(sim, ":0F06006A8627??"), QStringLiteral(":0F06006A8627D4\r\n"));
    QVERIFY(sim.IdentityUnlocked());
    // Once unlocked, the write of four registers at 0x28 succeeds, and its answer echoes the
    // address and count.
    QCOMPARE(Ask(sim, writeSerial), QStringLiteral(":0F1000280004B5\r\n"));
    QCOMPARE(sim.Bank().GetString("Serial"), QStringLiteral("NEW1"));

    Ask(sim, ":0F0600650001??"); // stored: locked again
    QVERIFY(!sim.IdentityUnlocked());
    // After the store the lock is back, so a write to this identity register is refused with
    // exception 03.
    QVERIFY(Ask(sim, ":0F06002E0003??").startsWith(":0F8603"));
    // Registers outside the identity need no unlock.
    QVERIFY(Ask(sim, ":0F0600DF03E8??").startsWith(":0F0600DF03E8"));
}

void TestInstrumentSimulator::degasserIdentityAtItsOwnAddresses()
{
    TInstrumentSimulator sim("K5530");
    QCOMPARE(sim.Bank().GetString("ManufacturerDeviceID"), QStringLiteral("K5530"));
    // Identity text packs two characters per register, with the first character in the high byte.
    QCOMPARE(sim.Bank().Holding(50), std::uint16_t(('K' << 8) | '5'));
    QCOMPARE(sim.Bank().Holding(0), std::uint16_t(0));
    // No unlock register on the degasser: its identity is written directly.
    QVERIFY(Ask(sim, ":0F10005A0004084E45573100000000??").startsWith(":0F10005A0004"));
    QCOMPARE(sim.Bank().GetString("Serial"), QStringLiteral("NEW1"));
}

void TestInstrumentSimulator::thirtyTwoBitValuesLowWordFirst()
{
    TInstrumentSimulator sim("K7290");
    QVERIFY(sim.Bank().Set("u32_MaxMotor_Syringe", 70000));
    // 70000 is 0x00011170: register E5 holds the low word 1170 and E6 holds the high word 0001.
    QCOMPARE(Ask(sim, ":0F0300E50002??").left(15), QStringLiteral(":0F030411700001"));
    QCOMPARE(sim.Bank().Get("u32_MaxMotor_Syringe"), 70000);
    QCOMPARE(sim.Bank().GetString("ManufacturerDeviceID"), QStringLiteral("K7290"));
}

QTEST_GUILESS_MAIN(TestInstrumentSimulator)
#include "tst_InstrumentSimulator.moc"
