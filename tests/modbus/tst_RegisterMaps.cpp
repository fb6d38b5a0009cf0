/*
 * Checks that each instrument's register map, as CreateRegisterMap builds it, holds exactly the
 * rows of its static tables, in a set load order. LoadOrder lists the table sequence for each map,
 * and rowCountsAndLoadOrder walks it in step with the loaded rows, so any reordering, extra or
 * missing row fails at its index. Other tests pin the row shape rules and exact-name lookup,
 * including fields that share an address and the one name K5530 holds twice. They also check the
 * seven address differences between the two pump maps and the helpers that read identity bits and
 * version numbers.
 */
#include "modbus/DeviceData.h"
#include "modbus/Modbus.h"
#include "modbus/tables/MB_Reg_Common.h"
#include "modbus/tables/MB_Reg_K2040.h"
#include "modbus/tables/MB_Reg_K2047.h"
#include "modbus/tables/MB_Reg_K3370.h"
#include "modbus/tables/MB_Reg_K5530.h"
#include "modbus/tables/MB_Reg_K6040.h"
#include "modbus/tables/MB_Reg_K7180.h"

#include <QSet>
#include <QTest>

#include <vector>

namespace {
using TTable = std::span<const TModBusRegisterRow>;

// The four shared tables every map loads ahead of its own, except K5530.
std::vector<TTable> Common()
{
    return {OrvanDeviceData, CommonStatusData, CommonRegisters, CommonOwnerCommands};
}

// Takes the first list by value and appends the second to it.
std::vector<TTable> Concat(std::vector<TTable> a, const std::vector<TTable>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Any name not matched below gets the K2047 order; AddMaps passes only these six names.
std::vector<TTable> LoadOrder(const QString& map)
{
    if (map == QLatin1String("K7180"))
        return Concat(Common(), {K7180_Status_Reg,
                                 K7180_ProgramStatus_Reg,
                                 K7180_MotorPosition_Reg,
                                 K7180_ActiveProgram_Reg,
                                 K7180_MotorSettings_Reg,
                                 K7180_MotorLimits_Reg,
                                 K7180_IPort_Position_Reg,
                                 K7180_WPort_Position_Reg,
                                 K7180_Reagents_Position_Reg,
                                 K7180_Rack1_Position_Reg,
                                 K7180_Rack2_Position_Reg,
                                 K7180_Rack3_Position_Reg,
                                 K7180_Variable_Position_Reg,
                                 K7180_Syringe_Reg,
                                 K7180_AnalysisProgram_Reg,
                                 K7180_SampleSequence_Reg,
                                 K7180_SystemSettings_Reg,
                                 K7180_Utils_Reg,
                                 K7180_OwnerCmds_Reg,
                                 K7180_UserCmds_Reg});
    // K5530 loads none of the shared tables, so its identity field sits at 50 rather than 0 and it
    // has no Options field.
    if (map == QLatin1String("K5530"))
        return {K5530_DeviceData_Reg, K5530_DeviceParam_Reg, K5530_Status_Reg, K5530_OwnerCmds_Reg};
    if (map == QLatin1String("K2040"))
        return Concat(Common(),
                      {K2040_DeviceParams_Reg, K2040_RunParams_Reg, K2040_Status_Reg, K2040_UserCmds_Reg});
    if (map == QLatin1String("K6040"))
        return Concat(Common(), {K6040_DeviceParams_Reg, K6040_RunParams_Reg, K6040_Status_Reg,
                                 K6040_OwnerCmds_Reg, K6040_UserCmds_Reg});
    if (map == QLatin1String("K3370"))
        return Concat(Common(), {K3370_DeviceParams_Reg, K3370_StatusIntern_Reg});
    return Concat(Common(),
                  {K2047_DeviceParams_Reg, K2047_RunParams_Reg, K2047_Status_Reg, K2047_UserCmds_Reg});
}
} // namespace

class TestRegisterMaps : public QObject
{
    Q_OBJECT
    static void AddMaps();

private Q_SLOTS:
    void rowCountsAndLoadOrder_data() { AddMaps(); }
    void rowCountsAndLoadOrder();
    void rowsAreWellFormed_data() { AddMaps(); }
    void rowsAreWellFormed();
    void lookups_data() { AddMaps(); }
    void lookups();
    void sharedAddressesResolveByName();
    void pumpMapsDifferOnlyWhereDocumented();
    void identityRecordBits();
};

// Shared rows for three tests: each map and the number of rows it must load, the sum of its
// tables' lengths.
void TestRegisterMaps::AddMaps()
{
    QTest::addColumn<QString>("map");
    QTest::addColumn<int>("rows");
    QTest::newRow("K7180") << "K7180" << 199;
    QTest::newRow("K5530") << "K5530" << 23;
    QTest::newRow("K2040") << "K2040" << 79;
    QTest::newRow("K6040") << "K6040" << 91;
    QTest::newRow("K3370") << "K3370" << 40;
    QTest::newRow("K2047") << "K2047" << 79;
}

// index runs over the loaded rows while the tables are walked in load order. The final check shows
// no rows lie beyond the tables.
void TestRegisterMaps::rowCountsAndLoadOrder()
{
    QFETCH(QString, map);
    QFETCH(int, rows);
    const auto registers = CreateRegisterMap(map);
    QCOMPARE(registers->Registers().size(), rows);
    QCOMPARE(registers->SlaveAddress(), QStringLiteral("0F"));
    int index = 0;
    for (TTable table : LoadOrder(map)) {
        for (const TModBusRegisterRow& row : table) {
            const TModBusRegister& loaded = registers->Registers().at(index++);
            QCOMPARE(loaded.FField, QString::fromUtf8(row.FField.data(), row.FField.size()));
            QCOMPARE(loaded.FAddress, row.FAddress);
            QCOMPARE(loaded.FLength, row.FLength);
            QCOMPARE(loaded.FDescription,
                     QString::fromUtf8(row.FDescription.data(), row.FDescription.size()));
        }
    }
    QCOMPARE(index, rows);
}

// Each row's FLength is positive and even, and its registers end within the 16-bit address space.
// Exactly the rows longer than MaxReadRegisters build no read request. The only name allowed twice
// is u32_Device_ErrorSub in K5530.
void TestRegisterMaps::rowsAreWellFormed()
{
    QFETCH(QString, map);
    const auto registers = CreateRegisterMap(map);
    QSet<QString> names;
    for (const TModBusRegister& row : registers->Registers()) {
        QVERIFY2(row.FLength > 0 && row.FLength % 2 == 0, qPrintable(row.FField));
        QVERIFY2(row.FAddress + row.RegisterCount() <= 0x10000, qPrintable(row.FField));
        QVERIFY2(row.FData != mbdt8Bit, "no row uses the 8-bit type");
        // Every row builds a read request, except the scan buffers: one answer cannot carry them, they are
        // read in blocks by address.
        QCOMPARE(registers->Get_Register_String(mbaRead, row.FField, QString()).isEmpty(),
                 row.RegisterCount() > MaxReadRegisters);
        if (names.contains(row.FField))
            QVERIFY2(map == QLatin1String("K5530") && row.FField == QLatin1String("u32_Device_ErrorSub"),
                     qPrintable(row.FField));
        names.insert(row.FField);
    }
}

// Lookup is by exact name: wrong case, a trailing blank or an empty name finds nothing. Every
// row's own name finds a row of that name; a duplicate finds the first, checked in
// sharedAddressesResolveByName.
void TestRegisterMaps::lookups()
{
    QFETCH(QString, map);
    const auto registers = CreateRegisterMap(map);
    QVERIFY(!registers->SelectField(QStringLiteral("manufacturerdeviceid")));
    QVERIFY(!registers->SelectField(QStringLiteral("ManufacturerDeviceID ")));
    QVERIFY(!registers->SelectField(QString()));
    const TModBusRegister* identity = registers->SelectField(QStringLiteral("ManufacturerDeviceID"));
    QVERIFY(identity);
    QCOMPARE(identity->FAddress, map == QLatin1String("K5530") ? 50 : 0);
    QCOMPARE(identity->FDescription, QString::fromUtf8("Manufacturer´s Device ID string"));
    for (const TModBusRegister& row : registers->Registers())
        QCOMPARE(registers->SelectField(row.FField)->FField, row.FField);
}

void TestRegisterMaps::sharedAddressesResolveByName()
{
    // STATUS_REGS, a block, and u32_Cycles_IValve, a 32-bit field, both start at 100 (0x64);
    // lookup by name picks the right row. Descriptions are kept as loaded, trailing blank
    // included.
    TMBK7180 sampler;
    QCOMPARE(sampler.SelectField("STATUS_REGS")->FData, mbdtBlock);
    QCOMPARE(sampler.SelectField("u32_Cycles_IValve")->FData, mbdt32Bit);
    QCOMPARE(sampler.SelectField("u32_Cycles_IValve")->FAddress, 100);
    QCOMPARE(sampler.SelectField("K7180CmdsOwner_MoveXYAxis")->FDescription,
             QStringLiteral("Move x/y-axis together "));

    TMBK5530 degasser;
    const TModBusRegister* first = degasser.SelectField("u32_Device_ErrorSub");
    // The duplicate name resolves to its first row, index 17.
    QCOMPARE(first, &degasser.Registers().at(17));
    QVERIFY(!degasser.SelectField("Options"));

    TMBK2040 pump;
    QCOMPARE(pump.SelectField("Pump_Flow")->FDescription, QString::fromUtf8("Flow rate in µl"));
    // Pairs of fields in one map that share an address; each still resolves by its own name.
    QCOMPARE(pump.SelectField("Pump_Degaser_Enabled")->FAddress,
             pump.SelectField("Pump_Valve_D_Correction")->FAddress);
    QCOMPARE(pump.SelectField("Pump_Status_Motor_Speed")->FAddress, pump.SelectField("Pump_State")->FAddress);

    TMBK6040 detector;
    QCOMPARE(detector.SelectField("u32_AU_Data")->FAddress,
             detector.SelectField("u32_Scan_Data_4")->FAddress);
}

// Both pump maps have the same names at the same positions. Only the seven listed fields sit at
// other addresses, e.g. Vacuum_Level at 124 and 121.
void TestRegisterMaps::pumpMapsDifferOnlyWhereDocumented()
{
    TMBK2040 k2040;
    TMBK2047 k2047;
    const QSet<QString> differing{"Pump_Degaser_Enabled",
                                  "Pump_Degaser_Mode",
                                  "Pump_Degaser_Speed",
                                  "Pump_Degaser_VacuumLevel",
                                  "Pump_Degaser_VacuumTime",
                                  "Pump_Degaser_VacuumHysteresis",
                                  "Vacuum_Level"};
    QCOMPARE(k2040.Registers().size(), k2047.Registers().size());
    int addressDifferences = 0;
    for (int i = 0; i < k2040.Registers().size(); ++i) {
        const TModBusRegister& a = k2040.Registers().at(i);
        const TModBusRegister& b = k2047.Registers().at(i);
        QCOMPARE(a.FField, b.FField);
        if (a.FAddress != b.FAddress) {
            QVERIFY2(differing.contains(a.FField), qPrintable(a.FField));
            ++addressDifferences;
        }
    }
    QCOMPARE(addressDifferences, 7);
    QCOMPARE(k2040.SelectField("Vacuum_Level")->FAddress, 124);
    QCOMPARE(k2047.SelectField("Vacuum_Level")->FAddress, 121);
}

// DeviceClassBits maps set bits to indexes: 0x0021 sets bits 0 and 5, 0x0108 bits 3 and 8, and an
// eight-digit value gives no bit 9. VersionText divides by 100 into two decimals in the current
// locale: 0x64 is 1.00, 0x7B is 1.23 and an empty value is 0.00.
void TestRegisterMaps::identityRecordBits()
{
    const auto classes = DeviceClassBits("0021");
    for (int i = 0; i < 10; ++i)
        QCOMPARE(classes[i], i == 0 || i == 5);
    const auto ovenAndDegasser = DeviceClassBits("0108");
    QVERIFY(ovenAndDegasser[3] && ovenAndDegasser[8] && !ovenAndDegasser[0]);
    QVERIFY(!DeviceClassBits("FFFFFFFF")[9]);
    QCOMPARE(OptionBits("0004")[2], true);
    QCOMPARE(VersionText("0064"), QLocale().toString(1.0, 'f', 2));
    QCOMPARE(VersionText("007B"), QLocale().toString(1.23, 'f', 2));
    QCOMPARE(VersionText(""), QLocale().toString(0.0, 'f', 2));
}

// Runs without creating a QApplication.
QTEST_APPLESS_MAIN(TestRegisterMaps)
#include "tst_RegisterMaps.moc"
