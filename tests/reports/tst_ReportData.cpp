// Report data files: what is read, what is refused and why.
#include "reports/ReportData.h"

#include <QTest>

namespace {
using TBits10 = std::array<bool, 10>;
using TBits8 = std::array<bool, 8>;
} // namespace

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
    void currentRecords();
};

void TestReportData::fullRecord()
{
    QString error;
    const auto data = ReadReportJson(R"({
        "simulated": true,
        "identity": {
            "ManufacturerDeviceID": "DET-01", "ManufacturerID": "ORVAN", "OEMDeviceID": "OEM-7",
            "OEMID": "ACME", "Serial": "00012", "DeviceClass": "0021", "Version": "1.23", "Options": "0002"
        }
    })",
                                     error);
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
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<TBits10>("deviceClass");
    QTest::addColumn<TBits8>("options");
    // Bit 9 has no class behind it and never shows.
    QTest::newRow("register texts") << QByteArray(
                                           R"({"identity": {"DeviceClass": "03ff", "Options": "FF81"}})")
                                    << TBits10{true, true, true, true, true, true, true, true, true, false}
                                    << TBits8{true, false, false, false, false, false, false, true};
    QTest::newRow("short register text") << QByteArray(R"({"identity": {"DeviceClass": "8"}})")
                                         << TBits10{false, false, false, true} << TBits8{};
    QTest::newRow("arrays") << QByteArray(
                                   R"({"identity": {"DeviceClass": [false, true], "Options": [true]}})")
                            << TBits10{false, true} << TBits8{true};
    QTest::newRow("empty arrays") << QByteArray(R"({"identity": {"DeviceClass": [], "Options": []}})")
                                  << TBits10{} << TBits8{};
}

void TestReportData::bitSets()
{
    QFETCH(QByteArray, json);
    QFETCH(TBits10, deviceClass);
    QFETCH(TBits8, options);
    QString error;
    const auto data = ReadReportJson(json, error);
    QVERIFY2(data, qPrintable(error));
    QCOMPARE(data->DeviceData.DeviceClass, deviceClass);
    QCOMPARE(data->DeviceData.Options, options);
}

void TestReportData::missingFieldsStayEmpty_data()
{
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
    QVERIFY(!data->Simulated);
    const TCommon_Data_DeviceData& device = data->DeviceData;
    for (const QString* text : {&device.ManufacturerDeviceID, &device.ManufacturerID, &device.OEMDeviceID,
                                &device.OEMID, &device.Serial, &device.Version})
        QVERIFY(text->isEmpty());
    QCOMPARE(device.DeviceClass, TBits10{});
    QCOMPARE(device.Options, TBits8{});
}

void TestReportData::refused_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("reason");
    QTest::newRow("empty file") << QByteArray() << "not valid JSON";
    QTest::newRow("cut short") << QByteArray(R"({"identity": {"Serial": "1")") << "not valid JSON";
    QTest::newRow("array at top") << QByteArray("[]") << "top level";
    QTest::newRow("unknown top-level key") << QByteArray(R"({"identiy": {}})") << "unknown key \"identiy\"";
    QTest::newRow("unknown identity key")
        << QByteArray(R"({"identity": {"serial": "1"}})") << "identity: unknown key \"serial\"";
    QTest::newRow("identity not an object") << QByteArray(R"({"identity": "DET-01"})") << "identity must be";
    QTest::newRow("number for a text")
        << QByteArray(R"({"identity": {"Serial": 12}})") << "identity.Serial must be a string";
    QTest::newRow("simulated as text") << QByteArray(R"({"simulated": "yes"})") << "simulated must be";
    QTest::newRow("not hex") << QByteArray(R"({"identity": {"DeviceClass": "00G1"}})")
                             << "identity.DeviceClass";
    QTest::newRow("five digits") << QByteArray(R"({"identity": {"DeviceClass": "10021"}})")
                                 << "identity.DeviceClass";
    QTest::newRow("empty register text")
        << QByteArray(R"({"identity": {"Options": ""}})") << "identity.Options";
    QTest::newRow("too many class flags")
        << QByteArray(R"({"identity": {"DeviceClass": [true,true,true,true,true,true,true,true,true,true]}})")
        << "at most 9";
    QTest::newRow("too many option flags")
        << QByteArray(R"({"identity": {"Options": [true,true,true,true,true,true,true,true,true]}})")
        << "at most 8";
    QTest::newRow("flag not boolean")
        << QByteArray(R"({"identity": {"Options": [1]}})") << "identity.Options";
    QTest::newRow("number for a bit set")
        << QByteArray(R"({"identity": {"Options": 3}})") << "identity.Options";
}

void TestReportData::refused()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, reason);
    QString error;
    QVERIFY(!ReadReportJson(json, error));
    QVERIFY2(error.contains(reason), qPrintable(error));
    QVERIFY(!error.contains(QLatin1Char('\n')));
}

void TestReportData::currentRecords()
{
    Common_Data_DeviceData = TCommon_Data_DeviceData();
    Common_Data_DeviceData.Serial = QStringLiteral("00012");
    Common_Data_DeviceData.Options[1] = true;
    const TReportData data = CurrentReportData(true);
    QVERIFY(data.Simulated);
    QCOMPARE(data.DeviceData.Serial, QStringLiteral("00012"));
    QVERIFY(data.DeviceData.Options[1]);
    QCOMPARE(data.Date, QDate::currentDate());
    Common_Data_DeviceData = TCommon_Data_DeviceData();
}

QTEST_GUILESS_MAIN(TestReportData)
#include "tst_ReportData.moc"
