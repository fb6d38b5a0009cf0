// Frame vectors come from the instruments' protocol documentation unless a row says otherwise.
#include "modbus/Modbus.h"

#include <QTest>

class TestModbusCodec : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void requests_data();
    void requests();
    void refusedWrites_data();
    void refusedWrites();
    void readTokenize_data();
    void readTokenize();
    void writeTokenize();
    void commandNames();
};

void TestModbusCodec::requests_data()
{
    QTest::addColumn<QString>("map");
    QTest::addColumn<int>("access");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("data");
    QTest::addColumn<QString>("frame");
    // The identity read is the same on these five maps: address 0000, 10 registers.
    for (const char* map : {"K2040", "K6040", "K3370", "K7180", "K2047"})
        QTest::addRow("%s identity read", map) << map << int(mbaRead) << "ManufacturerDeviceID" << "" << ":0F030000000A??";
    // The degasser has its identity at 0x0032 (50), matching its lookup in tst_RegisterMaps.
    QTest::newRow("degasser identity read") << "K5530" << int(mbaRead) << "ManufacturerDeviceID" << "" << ":0F030032000A??";
    // Input registers are read with function 04, holding registers with 03.
    QTest::newRow("input read") << "K2040" << int(mbaRead) << "DeviceRuntimeCounter" << "" << ":0F0400000002??";
    // A 16-bit write uses function 06 with the address and the value, here 0x002E and 000F.
    QTest::newRow("single write") << "K2040" << int(mbaWrite) << "Options" << "000F" << ":0F06002E000F??";
    QTest::newRow("lower-case hex sent upper-case") << "K2040" << int(mbaWrite) << "Options" << "000f" << ":0F06002E000F??";
    // Text fields go out with function 10 as 4 registers and 8 bytes, one Latin-1 byte per
    // character. "AB12" is padded with zero bytes, ten characters are cut to eight, an empty text
    // is eight zero bytes and µ is B5.
    QTest::newRow("string write, padded") << "K2040" << int(mbaWrite) << "Serial" << "AB12"
                                          << ":0F1000280004084142313200000000??";
    QTest::newRow("string write, cut") << "K2040" << int(mbaWrite) << "Serial" << "ABCDEFGHIJ"
                                       << ":0F1000280004084142434445464748??";
    QTest::newRow("string write, empty") << "K2040" << int(mbaWrite) << "Serial" << ""
                                         << ":0F1000280004080000000000000000??";
    QTest::newRow("Latin-1 character") << "K2040" << int(mbaWrite) << "Serial" << QString::fromUtf8("µ")
                                       << ":0F100028000408B500000000000000??";
    // 32-bit data is given high word first and sent low word first: 00011170 goes out as 1170
    // 0001.
    QTest::newRow("32-bit write, low word first") << "K7180" << int(mbaWrite) << "u32_MaxMotor_Syringe" << "00011170"
                                                  << ":0F1000E500020411700001??";
    QTest::newRow("32-bit rack depth") << "K7180" << int(mbaWrite) << "u32_Rack1_Depth_NI" << "000493E0"
                                       << ":0F10011C00020493E00004??";
    // Blocks read a whole range at once: status is 11 registers (000B) from 0x64, motor positions
    // 10 (000A) from 0x81.
    QTest::newRow("status block") << "K7180" << int(mbaRead) << "STATUS_REGS" << "" << ":0F040064000B??";
    QTest::newRow("motor position block") << "K7180" << int(mbaRead) << "MOTORPOS_REGS" << "" << ":0F040081000A??";
    QTest::newRow("acceleration") << "K7180" << int(mbaWrite) << "u16_Acc_Motor_X" << "0010" << ":0F0600C80010??";
    // The two pump maps keep the vacuum level at different addresses: 0x7C (124) and 0x79 (121).
    QTest::newRow("K2040 vacuum level") << "K2040" << int(mbaRead) << "Vacuum_Level" << "" << ":0F04007C0001??";
    QTest::newRow("K2047 vacuum level") << "K2047" << int(mbaRead) << "Vacuum_Level" << "" << ":0F0400790001??";
    QTest::newRow("oven threshold") << "K3370" << int(mbaWrite) << "u16_GasSensorAlarmThresholdPPM" << "0064"
                                    << ":0F0602080064??";
    QTest::newRow("detector 32-bit input") << "K6040" << int(mbaRead) << "u32_Runtime_D2" << "" << ":0F0405D20002??";
    // A four-register value goes out in the order given, unlike the word swap of 32-bit values.
    QTest::newRow("16-bit over 4 registers") << "K6040" << int(mbaWrite) << "u64_ScanProgToModify"
                                             << "0001000200030004" << ":0F1000E80004080001000200030004??";
}

// Build_Register_String and Get_Register_String must agree; the first must also carry no error.
void TestModbusCodec::requests()
{
    QFETCH(QString, map);
    QFETCH(int, access);
    QFETCH(QString, field);
    QFETCH(QString, data);
    QFETCH(QString, frame);
    const auto registers = CreateRegisterMap(map);
    QVERIFY(registers);
    const TModBusRequest request = registers->Build_Register_String(TModBusAccess(access), field, data);
    QCOMPARE(request.Error, QString());
    QCOMPARE(request.Frame, frame);
    QCOMPARE(registers->Get_Register_String(TModBusAccess(access), field, data), frame);
}

// Refusals fall into these groups: a register that cannot be written (input, block, read-only
// program data) and a name that does not match exactly. Then come data that do not fit the
// register: out of range, too few or many digits, not hex, empty, or a character beyond 8 bits.
void TestModbusCodec::refusedWrites_data()
{
    QTest::addColumn<QString>("map");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("data");
    QTest::newRow("input register") << "K2040" << "DeviceRuntimeCounter" << "00000001";
    QTest::newRow("status block") << "K7180" << "STATUS_REGS" << "0000";
    QTest::newRow("active program is read-only") << "K7180" << "u16_AP_WaitTime" << "0001";
    QTest::newRow("unknown name") << "K2040" << "NoSuchRegister" << "0001";
    QTest::newRow("case matters") << "K2040" << "options" << "0001";
    QTest::newRow("16-bit value above 65535") << "K2040" << "Options" << "11170";
    QTest::newRow("negative 16-bit value") << "K2040" << "Options" << "FFFFFFFF";
    QTest::newRow("too few digits") << "K2040" << "Options" << "F";
    QTest::newRow("not hex") << "K2040" << "Options" << "00G1";
    QTest::newRow("empty 16-bit") << "K2040" << "Options" << "";
    QTest::newRow("32-bit with 4 digits") << "K7180" << "u32_MaxMotor_Syringe" << "1170";
    QTest::newRow("32-bit with 9 digits") << "K7180" << "u32_MaxMotor_Syringe" << "100011170";
    QTest::newRow("long 16-bit short of digits") << "K6040" << "u64_ScanProgToModify" << "00010002";
    QTest::newRow("long 16-bit with extra register") << "K6040" << "u64_ScanProgToModify" << "00010002000300040005";
    QTest::newRow("character beyond 8 bits") << "K2040" << "Serial" << QString::fromUtf8("A€");
}

// A refusal builds no frame and carries a reason, and the string form is empty.
void TestModbusCodec::refusedWrites()
{
    QFETCH(QString, map);
    QFETCH(QString, field);
    QFETCH(QString, data);
    const auto registers = CreateRegisterMap(map);
    const TModBusRequest request = registers->Build_Register_String(mbaWrite, field, data);
    QVERIFY(!request.Ok());
    QVERIFY(request.Frame.isEmpty());
    QVERIFY2(!request.Error.isEmpty(), "a refusal carries a reason");
    QCOMPARE(registers->Get_Register_String(mbaWrite, field, data), QString());
}

// Tokens come in the order of the last column. Answers (ttRx) leave Address and NumRegs empty and
// put the byte count in Numbytes. Requests (ttTx) drop the leading ':' and leave Numbytes, Data
// and DataAsString empty.
void TestModbusCodec::readTokenize_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("side");
    QTest::addColumn<bool>("is32Bit");
    QTest::addColumn<QStringList>("tokens"); // SlaveAddr Command Address NumRegs Numbytes Data DataAsString LRC
    // 32-bit answers are word-swapped back: 1170 0001 becomes 00011170. A longer answer keeps only
    // its first value, 2222 1111 becoming 11112222. The 0x20 byte in "41204200" does not show in
    // DataAsString.
    QTest::newRow("DeviceClass answer") << "0F03020021CB" << int(ttRx) << false
                                        << QStringList{"0F", "03", "", "", "02", "0021", "!", "CB"};
    QTest::newRow("32-bit answer") << "0F03041170000168" << int(ttRx) << true
                                   << QStringList{"0F", "03", "", "", "04", "00011170", "p", "68"};
    QTest::newRow("32-bit all ones") << "0F0404FFFFFFFF00" << int(ttRx) << true
                                     << QStringList{"0F", "04", "", "", "04", "FFFFFFFF", "", "00"};
    QTest::newRow("blank inside a text is dropped") << "0F0304412042005C" << int(ttRx) << false
                                                    << QStringList{"0F", "03", "", "", "04", "41204200", "AB", "5C"};
    // An exception answer (function 83) has no data; its one byte sits in Numbytes and the next in
    // LRC.
    QTest::newRow("exception answer") << "0F830279" << int(ttRx) << false
                                      << QStringList{"0F", "83", "", "", "02", "", "", "79"};
    // An empty text, as after a timeout, gives all eight tokens empty.
    QTest::newRow("timed out: empty") << "" << int(ttRx) << false << QStringList{"", "", "", "", "", "", "", ""};
    QTest::newRow("read request") << ":0F030000000A??" << int(ttTx) << false
                                  << QStringList{"0F", "03", "0000", "000A", "", "", "", "??"};
    QTest::newRow("32-bit read request keeps Data empty") << ":0F0405D20002??" << int(ttTx) << true
                                                          << QStringList{"0F", "04", "05D2", "0002", "", "", "", "??"};
    QTest::newRow("long 32-bit answer keeps the first value") << "0F0308222211110000FFFF00" << int(ttRx) << true
                                                              << QStringList{"0F", "03", "", "", "08", "11112222", "\"\"", "00"};
}

// Every row is split with the K2040 map.
void TestModbusCodec::readTokenize()
{
    QFETCH(QString, text);
    QFETCH(int, side);
    QFETCH(bool, is32Bit);
    QFETCH(QStringList, tokens);
    TMBK2040 map;
    const TModBusTokens t = map.ReadTokenize(text, TTokenType(side), is32Bit);
    QCOMPARE((QStringList{t.SlaveAddr, t.Command, t.Address, t.NumRegs, t.Numbytes, t.Data, t.DataAsString, t.LRC}),
             tokens);
}

// The 32-bit write is built then split again. Data comes back high word first, while DataAsString
// holds the bytes in the order sent. A single write (06) has no NumRegs or Numbytes, and Data is
// the value itself.
void TestModbusCodec::writeTokenize()
{
    TMBK7180 map;
    const TModBusTokens multiple =
        map.WriteTokenize(map.Get_Register_String(mbaWrite, "u32_MaxMotor_Syringe", "00011170"), ttTx, true);
    QCOMPARE((QStringList{multiple.SlaveAddr, multiple.Command, multiple.Address, multiple.NumRegs, multiple.Numbytes,
                          multiple.Data, multiple.LRC}),
             (QStringList{"0F", "10", "00E5", "0002", "04", "00011170", "??"}));
    QCOMPARE(multiple.DataAsString, QString::fromLatin1("\x11\x70\x00\x01", 4));

    const TModBusTokens single = map.WriteTokenize(":0F0600C80010??", ttTx, false);
    QCOMPARE((QStringList{single.Command, single.Address, single.NumRegs, single.Numbytes, single.Data, single.LRC}),
             (QStringList{"06", "00C8", "", "", "0010", "??"}));

    // A text write keeps its padding: DataAsString holds all 8 bytes, the four zero bytes
    // included.
    const TModBusTokens text = map.WriteTokenize(":0F1000280004084142313200000000??", ttTx, false);
    QCOMPARE(text.Data, QStringLiteral("4142313200000000"));
    QCOMPARE(text.DataAsString, QString::fromLatin1("AB12\0\0\0\0", 8));
}

// The four function codes these tests use have names; the exception code 83 has none and gives an
// empty string.
void TestModbusCodec::commandNames()
{
    QCOMPARE(CommandName("10"), QStringLiteral("Write Multiple Registers"));
    QCOMPARE(CommandName("06"), QStringLiteral("Write Single Register"));
    QCOMPARE(CommandName("03"), QStringLiteral("Read Holding Register"));
    QCOMPARE(CommandName("04"), QStringLiteral("Read Input Registers"));
    QCOMPARE(CommandName("83"), QString());
}

// Runs without creating a QApplication.
QTEST_APPLESS_MAIN(TestModbusCodec)
#include "tst_ModbusCodec.moc"
