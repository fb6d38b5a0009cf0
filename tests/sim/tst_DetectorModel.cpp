// The simulated detector: its scan, its diagnostic stream, and values that agree with each other.
#include "modbus/Modbus.h"
#include "sim/InstrumentSimulator.h"

#include <QRegularExpression>
#include <QTest>

#include <cmath>

namespace {

// The simulated detector alone, its clock in the test's hands.
struct TDetectorRig
{
    TDetectorRig() : Bank(Map), Model(CreateInstrumentModel(QStringLiteral("K6040")))
    {
        Model->Initialise(Bank);
    }

    void Write(const QString& field, std::uint16_t value, qint64 atMs)
    {
        Model->Advance(Bank, atMs);
        const auto address = std::uint16_t(Map.SelectField(field)->FAddress);
        Bank.SetHolding(address, value);
        Model->HoldingWritten(Bank, address, 1);
    }
    std::int64_t Read(const QString& field, qint64 atMs)
    {
        Model->Advance(Bank, atMs);
        return Bank.Get(field);
    }
    // Value k of the scan buffer, low word first from input register 186.
    std::uint32_t Buffer(int k) const
    {
        return Bank.Input(std::uint16_t(186 + 2 * k)) |
               (std::uint32_t(Bank.Input(std::uint16_t(187 + 2 * k))) << 16);
    }

    TMBK6040 Map;
    TRegisterBank Bank;
    std::unique_ptr<TInstrumentModel> Model;
};

} // namespace

class TestDetectorModel : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void scanKeepsTheDetectorBusy_data();
    void scanKeepsTheDetectorBusy();
    void channelValuesAgree();
    void lampAndIntegrationScaleTheLight();
    void resetD2();
    void streamStartsAndStops();
    void longReadsAreRefused_data();
    void longReadsAreRefused();
};

void TestDetectorModel::scanKeepsTheDetectorBusy_data()
{
    QTest::addColumn<int>("command");
    QTest::addColumn<bool>("signal");
    QTest::newRow("reference scan") << 0x8001 << false;
    QTest::newRow("signal scan") << 0x4001 << true;
}

void TestDetectorModel::scanKeepsTheDetectorBusy()
{
    QFETCH(int, command);
    QFETCH(bool, signal);
    TDetectorRig rig;
    QCOMPARE(rig.Read("u16_DetectorState", 0), 0);
    QCOMPARE(rig.Buffer(70), 0U);
    rig.Write("CMD_Owner_StartScan", std::uint16_t(command), 1000);
    QCOMPARE(rig.Read("u16_DetectorState", 1000), 5);
    QCOMPARE(rig.Read("u16_DetectorState", 3900), 5);
    QCOMPARE(rig.Buffer(70), 0U); // filled when the scan is done
    QCOMPARE(rig.Read("u16_DetectorState", 4000), 0);
    // Value k at 190 + k nm: at 254 nm (k = 64) the buffer holds what channel 1 sees at its wavelength.
    QCOMPARE(rig.Bank.Get("u16_Wavelength_Ch1"), 254);
    const auto channel = rig.Bank.Get(signal ? "u32_Signal_Sig_1" : "u32_Signal_Ref_1");
    QCOMPARE(qint64(rig.Buffer(64)), channel);
    QCOMPARE(rig.Buffer(611), 0U); // 801 nm lies beyond the program's last wavelength
    QVERIFY(rig.Buffer(610) > 0);
}

void TestDetectorModel::channelValuesAgree()
{
    TDetectorRig rig;
    for (const auto& [ref, sig, au] : {std::tuple{"u32_Signal_Ref_1", "u32_Signal_Sig_1", "u16_Absorbtion_1"},
                                       {"u32_Signal_Ref_2", "u32_Signal_Sig_2", "u16_Absorbtion_2"}}) {
        const double reference = double(rig.Read(ref, 10));
        const double signal = double(rig.Read(sig, 10));
        QVERIFY(reference > signal && signal > 0);
        QCOMPARE(rig.Bank.Get(au), std::llround(1000 * std::log10(reference / signal)));
    }
    // The sample's band near 260 nm: channel 1 (254 nm) absorbs more than 0.5 AU.
    QVERIFY(rig.Bank.Get("u16_Absorbtion_1") > 500);
    // Lamp counters of a used lamp: runtime in seconds, some ignitions, less than full energy.
    QCOMPARE(rig.Bank.Get("u32_Runtime_D2"), 3090600);
    QVERIFY(rig.Bank.Get("u32_Ignitions_D2") > 0);
    QVERIFY(rig.Bank.Get("u32_Energy_D2") < 100);
    QCOMPARE(rig.Bank.Get("u16_Integration_Time"), 125);
}

void TestDetectorModel::lampAndIntegrationScaleTheLight()
{
    TDetectorRig rig;
    const double before = double(rig.Read("u32_Signal_Ref_1", 10));
    rig.Write("u16_Integration_Time", 250, 20);
    QVERIFY(std::abs(double(rig.Read("u32_Signal_Ref_1", 30)) / before - 2.0) < 1e-6);
    rig.Bank.Set("u32_Energy_D2", 44); // half the energy of 88 %
    QVERIFY(std::abs(double(rig.Read("u32_Signal_Ref_1", 40)) / before - 1.0) < 1e-6);
}

void TestDetectorModel::resetD2()
{
    TDetectorRig rig;
    rig.Write("CMD_Owner_ResetD2", 1, 10);
    QCOMPARE(rig.Read("u32_Runtime_D2", 20), 0);
    QCOMPARE(rig.Bank.Get("u32_Ignitions_D2"), 0);
    QCOMPARE(rig.Bank.Get("u32_Energy_D2"), 100);
}

void TestDetectorModel::streamStartsAndStops()
{
    TInstrumentSimulator sim(QStringLiteral("K6040"));
    QVERIFY(!sim.IsSending());
    QCOMPARE(sim.Answer(":0F06015E0006??\r\n").value_or(QByteArray()).left(13), QByteArray(":0F06015E0006"));
    QVERIFY(sim.IsSending());
    QCOMPARE(sim.Bank().Get("u16_TransmissionState"), 6);
    QTest::qWait(350);
    const QString stream = QString::fromLatin1(sim.Unsolicited());
    static const QRegularExpression pair(QStringLiteral(":R1\t(\\d+);:S1\t(\\d+);"));
    int pairs = 0;
    for (auto match = pair.globalMatch(stream); match.hasNext();) {
        const QRegularExpressionMatch found = match.next();
        // Raw channel-1 signals with a little drift and noise.
        const double reference = found.captured(1).toDouble();
        const double signal = found.captured(2).toDouble();
        QVERIFY(std::abs(reference / double(sim.Bank().Get("u32_Signal_Ref_1")) - 1) < 0.01);
        QVERIFY(std::abs(signal / double(sim.Bank().Get("u32_Signal_Sig_1")) - 1) < 0.01);
        ++pairs;
    }
    QVERIFY2(pairs >= 2 && pairs <= 5, qPrintable(stream)); // ten a second
    QVERIFY(sim.Answer(":0F06015E0000??\r\n"));
    QVERIFY(!sim.IsSending());
    QTest::qWait(150);
    QVERIFY(sim.Unsolicited().isEmpty());
}

void TestDetectorModel::longReadsAreRefused_data()
{
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<QByteArray>("answerStart");
    // A whole scan data row is 204 registers: more than the byte count of one answer can carry.
    QTest::newRow("u32_Scan_Data_1 whole") << QByteArray(":0F0400BA00CC??") << QByteArray(":0F8403");
    QTest::newRow("126 registers") << QByteArray(":0F0400BA007E??") << QByteArray(":0F8403");
    QTest::newRow("125 registers, byte count FA") << QByteArray(":0F0400BA007D??") << QByteArray(":0F04FA");
}

void TestDetectorModel::longReadsAreRefused()
{
    QFETCH(QByteArray, request);
    QFETCH(QByteArray, answerStart);
    TInstrumentSimulator sim(QStringLiteral("K6040"));
    const QByteArray answer = sim.Answer(request).value_or(QByteArray());
    QVERIFY2(answer.startsWith(answerStart), answer.constData());
}

QTEST_GUILESS_MAIN(TestDetectorModel)
#include "tst_DetectorModel.moc"
