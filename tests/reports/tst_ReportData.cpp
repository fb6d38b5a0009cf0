// Report data files: what is read, what is refused and why.
#include "reports/ReportData.h"

#include <QTest>

namespace {
using TBits10 = std::array<bool, 10>;
using TBits8 = std::array<bool, 8>;

// Nothing in the text breaks its line or hides from its reader.
bool IsOneVisibleLine(const QString& text)
{
    // Fails on the first control (Cc), format (Cf), line separator or paragraph separator
    // character. refused() uses it to demand that every error message prints as one visible line,
    // whatever key or text the message quotes.
    return std::none_of(text.begin(), text.end(), [](QChar c) {
        const QChar::Category category = c.category();
        return category == QChar::Other_Control || category == QChar::Other_Format ||
               category == QChar::Separator_Line || category == QChar::Separator_Paragraph;
    });
}
} // namespace

// Most tests hand JSON text straight to ReadReportJson, which returns an empty optional and fills
// its error argument on refusal. currentRecords instead builds a report from the global device
// record through CurrentReportData.
class TestReportData : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void fullRecord();
    void bitSets_data();
    void bitSets();
    void missingFieldsStayEmpty_data();
    void missingFieldsStayEmpty();
    void refused_data();
    void refused();
    void takenAtTheEdges_data();
    void takenAtTheEdges();
    void currentRecords();
};

void TestReportData::fullRecord()
{
    QString error;
    // A file with simulated set and every identity field filled. Its register texts are hex:
    // DeviceClass "0021" is 0x21, which sets bits 0 and 5, and Options "0002" sets bit 1. The two
    // arrays compared at the end spell that out index by index.
    const auto data = ReadReportJson(R"({
        "simulated": true,
        "identity": {
            "ManufacturerDeviceID": "DET-01", "ManufacturerID": "ORVAN", "OEMDeviceID": "OEM-7",
            "OEMID": "ACME", "Serial": "00012", "DeviceClass": "0021", "Version": "1.23", "Options": "0002"
        }
    })",
                                     error);
    // QVERIFY2 prints the reader's own message if the file is refused, so a failure here names the
    // field that broke.
    QVERIFY2(data, qPrintable(error));
    QVERIFY(data->Simulated);
    const TCommon_Data_DeviceData& device = data->DeviceData;
    QCOMPARE(device.ManufacturerDeviceID, QStringLiteral("DET-01"));
    QCOMPARE(device.ManufacturerID, QStringLiteral("ORVAN"));
    QCOMPARE(device.OEMDeviceID, QStringLiteral("OEM-7"));
    QCOMPARE(device.OEMID, QStringLiteral("ACME"));
    QCOMPARE(device.Serial, QStringLiteral("00012"));
    QCOMPARE(device.Version, QStringLiteral("1.23"));
    QCOMPARE(device.DeviceClass,
             (TBits10{true, false, false, false, false, true, false, false, false, false}));
    QCOMPARE(device.Options, (TBits8{false, true, false, false, false, false, false, false}));
}

void TestReportData::bitSets_data()
{
    // A bit set may be a hex register text or a JSON array of booleans, index 0 being the lowest
    // bit. In the first row, "03ff" sets bits 0 to 9 but bit 9 is dropped. "FF81" keeps only the
    // low byte 0x81, bits 0 and 7, because Options has eight entries.
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<TBits10>("deviceClass");
    QTest::addColumn<TBits8>("options");
    // Bit 9 has no class behind it and never shows.
    QTest::newRow("register texts") << QByteArray(
                                           R"({"identity": {"DeviceClass": "03ff", "Options": "FF81"}})")
                                    << TBits10{true, true, true, true, true, true, true, true, true, false}
                                    << TBits8{true, false, false, false, false, false, false, true};
    // "8" is a single hex digit, 0x8, so only index 3 is set. An Options key left out stays all
    // false.
    QTest::newRow("short register text") << QByteArray(R"({"identity": {"DeviceClass": "8"}})")
                                         << TBits10{false, false, false, true} << TBits8{};
    // A short array fills from index 0 and the rest stay false, so [false, true] sets index 1
    // only.
    QTest::newRow("arrays") << QByteArray(
                                   R"({"identity": {"DeviceClass": [false, true], "Options": [true]}})")
                            << TBits10{false, true} << TBits8{true};
    // Empty arrays are accepted and set no bit, the same result as leaving both keys out.
    QTest::newRow("empty arrays") << QByteArray(R"({"identity": {"DeviceClass": [], "Options": []}})")
                                  << TBits10{} << TBits8{};
}

void TestReportData::bitSets()
{
    QFETCH(QByteArray, json);
    QFETCH(TBits10, deviceClass);
    QFETCH(TBits8, options);
    QString error;
    // The row's JSON goes in unchanged. Both arrays are compared whole, so a stray high bit fails
    // as well.
    const auto data = ReadReportJson(json, error);
    QVERIFY2(data, qPrintable(error));
    QCOMPARE(data->DeviceData.DeviceClass, deviceClass);
    QCOMPARE(data->DeviceData.Options, options);
}

void TestReportData::missingFieldsStayEmpty_data()
{
    // Three ways to give nothing: no keys at all, an empty identity, and explicit JSON nulls. The
    // nulls are read as absent, not as a wrong type.
    QTest::addColumn<QByteArray>("json");
    QTest::newRow("empty object") << QByteArray("{}");
    QTest::newRow("empty identity") << QByteArray(R"({"identity": {}})");
    QTest::newRow("nulls") << QByteArray(
        R"({"simulated": null, "identity": {"Serial": null, "Options": null}})");
}

void TestReportData::missingFieldsStayEmpty()
{
    QFETCH(QByteArray, json);
    QString error;
    const auto data = ReadReportJson(json, error);
    QVERIFY2(data, qPrintable(error));
    // Simulated is false when its key is missing or null.
    QVERIFY(!data->Simulated);
    const TCommon_Data_DeviceData& device = data->DeviceData;
    // Loops over pointers to the six text fields so that one check covers each of them.
    for (const QString* text : {&device.ManufacturerDeviceID, &device.ManufacturerID, &device.OEMDeviceID,
                                &device.OEMID, &device.Serial, &device.Version})
        QVERIFY(text->isEmpty());
    QCOMPARE(device.DeviceClass, TBits10{});
    QCOMPARE(device.Options, TBits8{});
}

void TestReportData::refused_data()
{
    // Each row is a file that must be refused plus a piece of the message it must produce.
    // refused() matches with contains, so the reason may be any part of the message.
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("reason");
    // An empty byte array is not a JSON document, so it fails at parsing, before any key is looked
    // at.
    QTest::newRow("empty file") << QByteArray() << "not valid JSON";
    QTest::newRow("cut short") << QByteArray(R"({"identity": {"Serial": "1")") << "not valid JSON";
    // Only a JSON object is taken at the top level; "[]" is valid JSON yet refused.
    QTest::newRow("array at top") << QByteArray("[]") << "top level";
    // Keys are matched exactly and case by case, so "identiy" and "serial" are unknown. Inside a
    // nested object, the message names that object before the colon.
    QTest::newRow("unknown top-level key") << QByteArray(R"({"identiy": {}})") << "unknown key \"identiy\"";
    QTest::newRow("unknown identity key")
        << QByteArray(R"({"identity": {"serial": "1"}})") << "identity: unknown key \"serial\"";
    QTest::newRow("identity not an object") << QByteArray(R"({"identity": "DET-01"})") << "identity must be";
    QTest::newRow("number for a text")
        << QByteArray(R"({"identity": {"Serial": 12}})") << "identity.Serial must be a string";
    QTest::newRow("simulated as text") << QByteArray(R"({"simulated": "yes"})") << "simulated must be";
    // "00G1" holds a non-hex digit, "10021" has five digits where four is the limit, and "" has
    // none. All three are refused under the field's path.
    QTest::newRow("not hex") << QByteArray(R"({"identity": {"DeviceClass": "00G1"}})")
                             << "identity.DeviceClass";
    QTest::newRow("five digits") << QByteArray(R"({"identity": {"DeviceClass": "10021"}})")
                                 << "identity.DeviceClass";
    QTest::newRow("empty register text")
        << QByteArray(R"({"identity": {"Options": ""}})") << "identity.Options";
    // A flag array longer than its set is refused, not cut short. That means ten class flags
    // against nine (bit 9 never shows) and nine option flags against eight.
    QTest::newRow("too many class flags")
        << QByteArray(R"({"identity": {"DeviceClass": [true,true,true,true,true,true,true,true,true,true]}})")
        << "at most 9";
    QTest::newRow("too many option flags")
        << QByteArray(R"({"identity": {"Options": [true,true,true,true,true,true,true,true,true]}})")
        << "at most 8";
    // Flags must be JSON booleans, so 1 is not taken for true. A bare number is not taken as a bit
    // set either.
    QTest::newRow("flag not boolean")
        << QByteArray(R"({"identity": {"Options": [1]}})") << "identity.Options";
    QTest::newRow("number for a bit set")
        << QByteArray(R"({"identity": {"Options": 3}})") << "identity.Options";

    // A register text is all of the text: a line break, blank or sign after or before the digits is not
    // one, in every kind of register text.
    QTest::newRow("bit set with a line feed")
        << QByteArray(R"({"identity": {"DeviceClass": "0021\n"}})") << "identity.DeviceClass must be";
    // A trailing carriage return and a leading line feed fail like the trailing line feed above.
    // The digits are checked against the whole text, not searched for inside it.
    QTest::newRow("bit set with a carriage return")
        << QByteArray(R"({"identity": {"Options": "3\r"}})") << "identity.Options must be";
    QTest::newRow("bit set after a line feed")
        << QByteArray(R"({"identity": {"Options": "\n3"}})") << "identity.Options must be";
    // Autosampler u16_ fields take at most 4 hex digits and u32_ fields at most 8. The message
    // ends with that limit, so these rows also show which width each field was given.
    QTest::newRow("autosampler 16-bit text with a line feed")
        << QByteArray(R"({"autosampler": {"K7180_Data_Rack1": {"u16_NumX": "000C\n"}}})")
        << "autosampler.K7180_Data_Rack1.u16_NumX must be a register text of at most 4 hex digits";
    QTest::newRow("autosampler 32-bit text with a line feed")
        << QByteArray(
               R"({"autosampler": {"K7180_Data_SystemSettings": {"u32_VialSensorDepth": "0001F3A4\n"}}})")
        << "autosampler.K7180_Data_SystemSettings.u32_VialSensorDepth must be a register text of at most 8";
    // A text that is only a line feed has no digits and is refused, not read as empty.
    QTest::newRow("autosampler line feed alone")
        << QByteArray(R"({"autosampler": {"K7180_Data_Rack2": {"u16_NumY": "\n"}}})")
        << "autosampler.K7180_Data_Rack2.u16_NumY must be";
    // A trailing blank and a leading plus sign are refused the same way.
    QTest::newRow("autosampler text with a blank")
        << QByteArray(R"({"autosampler": {"K7180_Data_PosWPort": {"u16_WPort_PosX": "0E4C "}}})")
        << "autosampler.K7180_Data_PosWPort.u16_WPort_PosX must be";
    QTest::newRow("autosampler text with a sign")
        << QByteArray(R"({"autosampler": {"K7180_Data_PosIPort": {"u16_IPort_PosY": "+E4C"}}})")
        << "autosampler.K7180_Data_PosIPort.u16_IPort_PosY must be";
    // detector.raw fields word the rule as "1 to 4" or "1 to 8 hex digits", which differs from the
    // autosampler wording.
    QTest::newRow("detector raw 16-bit digits with a line feed")
        << QByteArray(R"({"detector": {"raw": {"u16_Integration_Time": "007D\n"}}})")
        << "detector.raw.u16_Integration_Time must be 1 to 4 hex digits";
    QTest::newRow("detector raw 32-bit digits with a line feed")
        << QByteArray(R"({"detector": {"raw": {"u32_Runtime_D2": "00001388\n"}}})")
        << "detector.raw.u32_Runtime_D2 must be 1 to 8 hex digits";
    // One bad element refuses the whole scan array under its name. In the second row, the empty
    // string before the bare line feed does not save it.
    QTest::newRow("scan point with a line feed")
        << QByteArray(R"({"scan": {"RefData": ["0000A1B2\n"]}})") << "scan.RefData must be an array";
    QTest::newRow("scan point of a line feed alone")
        << QByteArray(R"({"scan": {"SignalData": ["", "\n"]}})") << "scan.SignalData must be an array";
    // Detector values are decimal, not hex. A control character inside one is named by its code,
    // \x0a for a line feed, written in C++ with a doubled backslash.
    QTest::newRow("detector value with a line feed")
        << QByteArray(R"({"detector": {"u16_FilterWL": "395\n"}})")
        << "detector.u16_FilterWL holds the control character \\x0a";

    // A detector value is a number as the panel shows it, and the register it came from holds it: the
    // printed raw field is rebuilt from it.
    QTest::newRow("1e19 for a 16-bit value")
        << QByteArray(R"({"detector": {"u16_DAC_Offset_Span_1": "1e19"}})")
        << "detector.u16_DAC_Offset_Span_1 \"1e19\" is out of range (0 to 65535)";
    // A huge value of either sign is refused against the 16-bit range 0 to 65535, and the message
    // quotes that range.
    QTest::newRow("-1e19 for a 16-bit value")
        << QByteArray(R"({"detector": {"u16_DAC_Offset_Zero_2": "-1e19"}})")
        << "detector.u16_DAC_Offset_Zero_2 \"-1e19\" is out of range (0 to 65535)";
    // 65536 is one past 0xFFFF, the largest 16-bit register value.
    QTest::newRow("one above a 16-bit register") << QByteArray(R"({"detector": {"u16_FilterWL": "65536"}})")
                                                 << "detector.u16_FilterWL \"65536\" is out of range";
    // Values are rounded to the register before the check. So 65535.5 rounds to 65536 and is
    // refused, while 65534.5 in takenAtTheEdges stays inside.
    QTest::newRow("a half that rounds above the register")
        << QByteArray(R"({"detector": {"u16_DAC_Offset_Span_2": "65535.5"}})")
        << "detector.u16_DAC_Offset_Span_2 \"65535.5\" is out of range";
    // 16-bit detector values have no negative range, so -1 fails.
    QTest::newRow("negative 16-bit value") << QByteArray(R"({"detector": {"u16_DAC_Offset_Zero_1": "-1"}})")
                                           << "detector.u16_DAC_Offset_Zero_1 \"-1\" is out of range";
    // Integration time is held in tenths, so 6553.5 is 65535 tenths, the top. 6553.6 would be
    // 65536 and is refused; the range is quoted with one decimal.
    QTest::newRow("integration time beyond its register")
        << QByteArray(R"({"detector": {"u16_Integration_Time": "6553.6"}})")
        << "detector.u16_Integration_Time \"6553.6\" is out of range (0.0 to 6553.5)";
    // Runtime is shown in hours from a register of seconds. 1193046.4 h is 4294967040 s, which
    // fits under 4294967295, but 1193046.5 h is 4294967400 s and does not. At the low end,
    // -596523.2 h is -2147483520 s, above -2147483648.
    QTest::newRow("1e19 hours")
        << QByteArray(R"({"detector": {"u32_Runtime_D2": "1e19"}})")
        << "detector.u32_Runtime_D2 \"1e19\" is out of range (-596523.2 to 1193046.4)";
    QTest::newRow("-1e19 hours") << QByteArray(R"({"detector": {"u32_Runtime_D2": "-1e19"}})")
                                 << "detector.u32_Runtime_D2 \"-1e19\" is out of range";
    QTest::newRow("hours just beyond the register")
        << QByteArray(R"({"detector": {"u32_Runtime_D2": "1193046.5"}})")
        << "detector.u32_Runtime_D2 \"1193046.5\" is out of range";
    // Ignitions have no scale, so the range runs from the signed 32-bit minimum to the unsigned
    // 32-bit maximum. One past either end fails.
    QTest::newRow("one above a 32-bit register")
        << QByteArray(R"({"detector": {"u32_Ignitions_D2": "4294967296"}})")
        << "detector.u32_Ignitions_D2 \"4294967296\" is out of range (-2147483648 to 4294967295)";
    QTest::newRow("one below a 32-bit register")
        << QByteArray(R"({"detector": {"u32_Ignitions_D2": "-2147483649"}})")
        << "detector.u32_Ignitions_D2 \"-2147483649\" is out of range";
    // nan, inf and -inf are refused as not a number. So is 1e400, which lies beyond the range of a
    // double.
    QTest::newRow("nan") << QByteArray(R"({"detector": {"u32_Energy_D2": "nan"}})")
                         << "detector.u32_Energy_D2 \"nan\" is not a number";
    QTest::newRow("inf") << QByteArray(R"({"detector": {"u32_Energy_D2": "inf"}})")
                         << "detector.u32_Energy_D2 \"inf\" is not a number";
    QTest::newRow("-inf") << QByteArray(R"({"detector": {"u16_Integration_Time": "-inf"}})")
                          << "detector.u16_Integration_Time \"-inf\" is not a number";
    QTest::newRow("1e400") << QByteArray(R"({"detector": {"u32_Ignitions_D2": "1e400"}})")
                           << "detector.u32_Ignitions_D2 \"1e400\" is not a number";
    // A unit or a leading blank makes the whole text not a number. The number must be the entire
    // text.
    QTest::newRow("words") << QByteArray(R"({"detector": {"u16_FilterWL": "395 nm"}})")
                           << "detector.u16_FilterWL \"395 nm\" is not a number";
    QTest::newRow("blank before the number") << QByteArray(R"({"detector": {"u16_FilterWL": " 395"}})")
                                             << "detector.u16_FilterWL \" 395\" is not a number";

    // The part of the scan chart on view: within what the chart can draw, never too narrow to step on.
    QTest::newRow("view beyond 1e10")
        << QByteArray(R"({"scan": {"view": {"x": [0, 1e19], "y": [0, 1]}}})")
        << "scan.view.x must be [lowest, highest], two numbers from -1e10 to 1e10";
    // Each bound is checked against -1e10 to 1e10 on both axes and at both ends.
    QTest::newRow("view below -1e10")
        << QByteArray(R"({"scan": {"view": {"x": [0, 1], "y": [-1e19, 0]}}})") << "scan.view.y must be";
    // The highest bound must exceed the lowest by at least a thousandth. 1 to 1.0000000000000002
    // is the smallest step a double takes above 1, and 5 to 5.0009 is 0.0009 wide, so both are
    // refused. 190 to 190.001 is taken.
    QTest::newRow("view narrower than a thousandth")
        << QByteArray(R"({"scan": {"view": {"x": [1, 1.0000000000000002], "y": [0, 1]}}})")
        << "scan.view.x must be";
    QTest::newRow("view just too narrow")
        << QByteArray(R"({"scan": {"view": {"x": [0, 1], "y": [5, 5.0009]}}})") << "scan.view.y must be";

    // Every key a message names is shown with its control characters escaped, at every level.
    QTest::newRow("NUL in a top-level key")
        << QByteArray(R"({"\u0000identity": {}})") << "unknown key \"\\x00identity\"";
    // Keys are escaped by the same rule at every depth. A control character becomes \x and two hex
    // digits, so NUL shows as \x00 and a carriage return as \x0d.
    QTest::newRow("carriage return in an identity key")
        << QByteArray(R"({"identity": {"Serial\r": "1"}})") << "identity: unknown key \"Serial\\x0d\"";
    QTest::newRow("line feed in a detector key")
        << QByteArray(R"({"detector": {"x\ny": "1"}})") << "detector: unknown key \"x\\x0ay\"";
    QTest::newRow("tab in a detector.raw key")
        << QByteArray(R"({"detector": {"raw": {"u16_FilterWL\t": "1"}}})")
        << "detector.raw: unknown key \"u16_FilterWL\\x09\"";
    QTest::newRow("line separator in a scan key")
        << QByteArray(R"({"scan": {"RefData\u2028": []}})") << "scan: unknown key \"RefData\\u2028\"";
    QTest::newRow("next line in a scan.view key")
        << QByteArray(R"({"scan": {"view": {"x\u0085": [0, 1]}}})") << "scan.view: unknown key \"x\\x85\"";
    // Both the record names inside autosampler and the fields inside a record are escaped. The
    // record appears in the path before the colon.
    QTest::newRow("line feed in an autosampler record")
        << QByteArray(R"({"autosampler": {"K7180_Data_Rack1\n": {}}})")
        << "autosampler: unknown key \"K7180_Data_Rack1\\x0a\"";
    QTest::newRow("line feed in an autosampler field")
        << QByteArray(R"({"autosampler": {"K7180_Data_Rack1": {"u16_NumX\n": "000C"}}})")
        << "autosampler.K7180_Data_Rack1: unknown key \"u16_NumX\\x0a\"";
    // A key given twice: the reader would keep only its last value and leave the rest of the file unread.
    QTest::newRow("top-level key twice")
        << QByteArray(R"({"identity": {"Serial": "1\n"}, "identity": {"Serial": "2"}})")
        << "key \"identity\" given twice in one object, at offset 32";
    // Duplicates are caught in any object at any depth. The row above also reports a byte offset:
    // counting from 0 at the first brace, 32 is the opening quote of the second "identity".
    QTest::newRow("identity key twice")
        << QByteArray(R"({"identity": {"Serial": "1", "OEMID": "A", "Serial": "2"}})")
        << "key \"Serial\" given twice";
    QTest::newRow("key twice once escaped")
        << QByteArray(R"({"identity": {"Serial": "1", "\u0053erial": "2"}})") << "key \"Serial\" given twice";
    // A repeated raw field is refused even though its digits differ.
    QTest::newRow("raw digits twice")
        << QByteArray(R"({"detector": {"raw": {"u16_FilterWL": "018B", "u16_FilterWL": "018C"}}})")
        << "key \"u16_FilterWL\" given twice";
    // A backslash in a key is itself escaped to \\. A key holding the four characters \x0a
    // therefore never reads like a line feed shown as \x0a.
    QTest::newRow("backslash in a key stays told from an escape")
        << QByteArray(R"({"detector": {"x\\x0ay": "1"}})") << "detector: unknown key \"x\\\\x0ay\"";
}

void TestReportData::refused()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, reason);
    QString error;
    // A refused file must return nothing, give a message holding the row's reason, and keep that
    // message to one visible line.
    QVERIFY(!ReadReportJson(json, error));
    QVERIFY2(error.contains(reason), qPrintable(error));
    QVERIFY2(IsOneVisibleLine(error), qPrintable(error));
}

void TestReportData::takenAtTheEdges_data()
{
    // Each row sits just inside a limit that a refused row crosses, and it must be read without
    // error.
    QTest::addColumn<QByteArray>("json");
    // This is the refused line-feed text without its line feed, so that refusal comes from the
    // line feed alone.
    QTest::newRow("register text without the line feed")
        << QByteArray(R"({"autosampler": {"K7180_Data_Rack1": {"u16_NumX": "000C"}}})");
    QTest::newRow("16-bit values at both ends")
        << QByteArray(R"({"detector": {"u16_DAC_Offset_Zero_1": "0", "u16_DAC_Offset_Span_1": "65535",
                                       "u16_DAC_Offset_Span_2": "65534.5"}})");
    QTest::newRow("integration time at its top")
        << QByteArray(R"({"detector": {"u16_Integration_Time": "6553.5"}})");
    // "6.55E+03" is 6550, under the 6553.5 top. Scientific notation with a capital E and a sign is
    // accepted.
    QTest::newRow("integration time as the panel shows it large")
        << QByteArray(R"({"detector": {"u16_Integration_Time": "6.55E+03"}})");
    QTest::newRow("hours at the bottom") << QByteArray(R"({"detector": {"u32_Runtime_D2": "-596523.2"}})");
    QTest::newRow("hours at the top") << QByteArray(R"({"detector": {"u32_Runtime_D2": "1193046.4"}})");
    QTest::newRow("32-bit values at both ends")
        << QByteArray(R"({"detector": {"u32_Ignitions_D2": "4294967295", "u32_Energy_D2": "-2147483648"}})");
    // An empty detector value is accepted; only a non-empty text must be a number.
    QTest::newRow("empty value") << QByteArray(R"({"detector": {"u32_Energy_D2": ""}})");
    // The bounds -1e10 and 1e10 themselves are in range.
    QTest::newRow("widest view") << QByteArray(R"({"scan": {"view": {"x": [-1e10, 1e10], "y": [0, 1e10]}}})");
    // The same key in two objects, and braces, quotes and commas inside a text, are no key given twice.
    QTest::newRow("same field in two records") << QByteArray(
        R"({"autosampler": {"K7180_Data_Rack1": {"u16_NumX": "000C"}, "K7180_Data_Rack2": {"u16_NumX": "000C"}}})");
    // The quotes, braces and repeated "Serial" inside a string value must not count as keys. "\\"
    // leaves a lone backslash just before the closing quote.
    QTest::newRow("object-like text")
        << QByteArray(R"({"identity": {"Serial": "{\"Serial\": 1, \"Serial\": 2}", "OEMID": "\\"}})");
    // 190 to 190.001 is one thousandth wide, the narrowest view accepted.
    QTest::newRow("narrowest view") << QByteArray(
        R"({"scan": {"view": {"x": [190, 190.001], "y": [0, 1]}}})");
}

void TestReportData::takenAtTheEdges()
{
    QFETCH(QByteArray, json);
    QString error;
    // Only success is checked here; the values read are tested elsewhere.
    QVERIFY2(ReadReportJson(json, error), qPrintable(error));
}

void TestReportData::currentRecords()
{
    // Common_Data_DeviceData is a global shared with other code. It is reset before use so earlier
    // values do not leak in, and reset again at the end so later tests start from defaults.
    Common_Data_DeviceData = TCommon_Data_DeviceData();
    Common_Data_DeviceData.Serial = QStringLiteral("00012");
    Common_Data_DeviceData.Options[1] = true;
    // The Serial and Options[1] set above must reach DeviceData, Simulated must follow the
    // argument, and Date must be today's.
    const TReportData data = CurrentReportData(true);
    QVERIFY(data.Simulated);
    QCOMPARE(data.DeviceData.Serial, QStringLiteral("00012"));
    QVERIFY(data.DeviceData.Options[1]);
    QCOMPARE(data.Date, QDate::currentDate());
    Common_Data_DeviceData = TCommon_Data_DeviceData();
}

QTEST_GUILESS_MAIN(TestReportData)
#include "tst_ReportData.moc"
