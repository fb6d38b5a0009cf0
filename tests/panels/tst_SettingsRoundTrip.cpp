// Read, then Write with nothing changed: every settings group of the pump, the degasser and the oven sends
// back exactly the register digits it read, even where the screen cannot show them (a flag of 2, a list
// index without an item) and the instrument is left as it was.
#include "panels/K2040Frm.h"
#include "panels/K3370Frm.h"
#include "panels/K5530Frm.h"

#include "PanelFixture.h"

#include <QAction>
#include <QSignalSpy>

#include <map>

// Each row builds its own fixture and panel inside the test slot, because the instrument differs
// from row to row; cleanup deletes the panel first and then drops the fixture.
class TestSettingsRoundTrip : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void cleanup();
    void writesBackWhatWasRead_data();
    void writesBackWhatWasRead();

private:
    std::unique_ptr<TPanelFixture> F;
    // The panel is held through the common base, so one member serves all three panel types. The
    // QPointer turns null if the panel is destroyed elsewhere.
    QPointer<TDevicePanel> FForm;
};

void TestSettingsRoundTrip::cleanup()
{
    // Deleting a null pointer does nothing, so a row that failed before it created a panel still
    // cleans up without error.
    delete FForm.data();
    F.reset();
}

void TestSettingsRoundTrip::writesBackWhatWasRead_data()
{
    // "read" and "write" are the objectNames of the panel's QActions, which are looked up with
    // findChild further down.
    QTest::addColumn<QString>("instrument");
    QTest::addColumn<QString>("read");
    QTest::addColumn<QString>("write");
    // Register values the instrument holds: "name=value", or "@address=value" for a register the map does
    // not name.
    QTest::addColumn<QStringList>("values");

    // The values include both ends of the 16-bit range, 0 and 65535. Any narrowing or clamping on
    // the way back would then show up as different hex digits in the written frame.
    QTest::newRow("pump settings") << "K2040"
                                   << "acReadLimits"
                                   << "acWriteLimits"
                                   << QStringList{
                                          "Pump_Head_Installed=7", // no item for it: nothing selected
                                          "Pump_Head_Constant=1255",  "Pump_Pressure_Compensation=65535",
                                          "Pump_Compressibility=1",   "Pump_Pressure_Zero=65535",
                                          "Pump_MixCycle_Factor=2101"};
    QTest::newRow("pump degasser settings")
        << "K2040"
        << "acDegaserRead"
        << "acDegaserWrite" << QStringList{"Pump_Degaser_Enabled=2", // shown unchecked
                                           "Pump_Degaser_Mode=3",    // shown "Continuous Mode", index 0
                                           "Pump_Degaser_Speed=5",   // no item
                                           "Pump_Degaser_VacuumLevel=1255",
                                           "Pump_Degaser_VacuumTime=65535",
                                           "Pump_Degaser_VacuumHysteresis=0"};
    // Every holding address from GradientFirstAddress to 456 inclusive is seeded. Gradient
    // registers have no name in the map, so they use the "@address=value" form. Addresses
    // divisible by 3 get 1255, and the others get (address * 4099) % 65536. For example, 456 gives
    // 1255, and 455 gives 1865045 % 65536 = 30037, which is "7555" in hex.
    QStringList program;
    for (int address = TK2040Frm::GradientFirstAddress; address <= 456; ++address)
        program << QStringLiteral("@%1=%2").arg(address).arg(address % 3 == 0 ? 1255
                                                                              : (address * 4099) % 65536);
    QTest::newRow("gradient program") << "K2040"
                                      << "acReadProgram"
                                      << "acWriteProgram" << program;
    // The degasser and the oven both use actions named acReadParams and acWriteParams. Only the
    // instrument column tells these rows apart.
    QTest::newRow("degasser parameters")
        << "K5530"
        << "acReadParams"
        << "acWriteParams"
        << QStringList{"u16_OperationMode=2",   "u16_MotorSpeed_Low=1255", "u16_MotorSpeed_Medium=65535",
                       "u16_MotorSpeed_High=0", "u16_MotorAcc=33",         "u16_VacuumFailTime=1801",
                       "u16_Hysteresis=21",     "u16_VacuumLevel=799",     "u16_SelectedSpeed=3"};
    QTest::newRow("oven gas-sensor") << "K3370"
                                     << "acReadParams"
                                     << "acWriteParams"
                                     << QStringList{"u16_GasSensorAlarmThresholdPPM=1255",
                                                    "u16_GasSensorCalibrationResistance=65535",
                                                    "u16_GasSensorAlarmEnabled=2"}; // shown unchecked
}

void TestSettingsRoundTrip::writesBackWhatWasRead()
{
    QFETCH(QString, instrument);
    QFETCH(QString, read);
    QFETCH(QString, write);
    QFETCH(QStringList, values);
    F = std::make_unique<TPanelFixture>(instrument, usCustomer);
    // Any instrument other than K2040 or K5530 falls through to the oven panel, so a new
    // instrument row also needs its own branch here.
    if (instrument == "K2040")
        FForm = new TK2040Frm;
    else if (instrument == "K5530")
        FForm = new TK5530Frm;
    else
        FForm = new TK3370Frm;
    FForm->show();
    FForm->acConnect->trigger();
    QVERIFY(APPDataModule->ComPort1->Connected());

    // The bank is seeded before the read is triggered, so the panel reads exactly these values.
    // held keeps the expected value per address; if an address is listed twice, the last value
    // wins.
    TRegisterBank& bank = F->Sim->Simulator().Bank();
    const TModbus& map = F->Sim->Simulator().Map();
    std::map<int, int> held; // holding address -> value
    for (const QString& value : values) {
        const QString name = value.section('=', 0, 0);
        const int number = value.section('=', 1).toInt();
        // "@455=30037" splits into the name "@455" and the number 30037, and the '@' form is
        // parsed as a decimal address. A plain name such as "Pump_Head_Installed" is resolved
        // through the map's SelectField to that field's FAddress.
        const int address = name.startsWith('@') ? name.mid(1).toInt() : map.SelectField(name)->FAddress;
        bank.SetHolding(std::uint16_t(address), std::uint16_t(number));
        held[address] = number;
    }

    // A misspelt action name leaves the pointer null, and the next line then dereferences it.
    auto* readAction = FForm->findChild<QAction*>(read);
    auto* writeAction = FForm->findChild<QAction*>(write);
    QTRY_VERIFY(readAction->isEnabled());
    readAction->trigger();
    // The read has to finish before the spy is attached. That way only the frames sent by the
    // write are recorded.
    QVERIFY(WaitUntilIdle());
    QSignalSpy requests(F->Sim.get(), &TSimulatedInstrument::RequestReceived);
    writeAction->trigger();
    QVERIFY(WaitUntilIdle());
    // A message box during the round trip fails the row, and its text is printed with the failure.
    QVERIFY2(F->Boxes.Shown().isEmpty(), qPrintable(F->Boxes.LastText()));

    // Each register of the group written once, with the digits it was read with.
    std::map<int, QString> written;
    for (const QList<QVariant>& request : requests) {
        // The request is parsed as a Modbus ASCII frame: ':' and two slave digits, then the
        // function in characters 3–4 and the start register in 5–8. Trimming drops the trailing CR
        // LF. For function 0x06 the single value follows at position 9. For 0x10, the register
        // count and byte count take the frame up to position 15, and the final two LRC digits are
        // excluded, hence size − 17. For example, ":0106006404E7" plus LRC writes 1255 to register
        // 100.
        const QString frame = QString::fromLatin1(request.first().toByteArray()).trimmed();
        const int function = frame.mid(3, 2).toInt(nullptr, 16);
        const int address = frame.mid(5, 4).toInt(nullptr, 16);
        QVERIFY2(function == 0x06 || function == 0x10, qPrintable(frame));
        const QString data = function == 0x06 ? frame.mid(9, 4) : frame.mid(15, frame.size() - 17);
        for (qsizetype i = 0; i < data.size() / 4; ++i) {
            // Each register may appear in at most one write. Sending the same register twice, even
            // with the right value, fails here.
            QVERIFY2(!written.count(address + int(i)), qPrintable(frame));
            written[address + int(i)] = data.mid(4 * i, 4);
        }
    }
    // Together with the uniqueness check above, an equal count means no register of the group was
    // skipped and none outside it was written.
    QCOMPARE(written.size(), held.size());
    for (const auto& [address, value] : held) {
        // The expected digits are the value as four upper-case hex digits padded with zeros, so 7
        // becomes "0007" and 65535 becomes "FFFF".
        QCOMPARE(written[address], QStringLiteral("%1").arg(value, 4, 16, QLatin1Char('0')).toUpper());
        // The bank still holds the seeded value after the write, so the instrument ends up as it
        // was before the read.
        QCOMPARE(int(bank.Holding(std::uint16_t(address))), value);
    }
}

QTEST_MAIN(TestSettingsRoundTrip)
#include "tst_SettingsRoundTrip.moc"
