// Reads the identity of a real instrument when ORVAN_TEST_PORT names its port (ORVAN_TEST_MAP its register
// map, K2040 by default); skipped otherwise. The same queue and port code as the toolbox.
#include "comm/APPDataModule.h"
#include "comm/RegisterTransaction.h"
#include "modbus/Modbus.h"
#include "util/AppPaths.h"

#include <QTemporaryDir>
#include <QTest>

class TestHardwareIdentity : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void readsTheIdentity();
};

void TestHardwareIdentity::readsTheIdentity()
{
    // Without a named port the test is skipped rather than failed, so it only runs where an
    // instrument is attached.
    const QString port = qEnvironmentVariable("ORVAN_TEST_PORT");
    if (port.isEmpty())
        QSKIP("No instrument: set ORVAN_TEST_PORT=/dev/ttyUSB0 (and ORVAN_TEST_MAP=K2040|K3370|...) to read "
              "one.");
    const QString mapName = qEnvironmentVariable("ORVAN_TEST_MAP", QStringLiteral("K2040"));
    // The register map is chosen by name, with a default when the variable is unset; a null result
    // means the name is unknown.
    const auto map = CreateRegisterMap(mapName);
    QVERIFY2(map, qPrintable("unknown map " + mapName));

    QTemporaryDir config;
    // This is set before the module is constructed, so the module starts with the temporary folder
    // as its configuration directory.
    AppPaths::SetConfigDir(config.path());
    TAPPDataModule module;
    module.ComPort1->SetPort(port);
    QVERIFY2(module.ComPort1->Open(), qPrintable(module.ComPort1->LastError()));
    QList<TComQueueItemPtr> items;
    for (const char* field : {"ManufacturerDeviceID", "Serial", "Version"}) {
        // A transaction that cannot be built carries its refusal text, which is shown if the check
        // fails.
        const TRegisterTransaction read = MakeRegisterTransaction(*map, mbaRead, QLatin1String(field));
        QVERIFY2(read, qPrintable(read.Refusal));
        items << read.Item;
        module.COM_SendStr(read.Item);
    }
    // Only the last queued item is waited for, for up to five seconds. The loop below then
    // requires every item to be answered, so an earlier item still pending fails the test.
    QTRY_VERIFY_WITH_TIMEOUT(items.last()->Outcome != TComOutcome::Pending, 5000);
    for (const TComQueueItemPtr& item : items) {
        // An exception answer counts as a failure, and the failure message names the field.
        QVERIFY2(item->IsAnswered() && !IsExceptionAnswer(item->RxBuffer), qPrintable(item->Field));
        qInfo("%s: %s", qPrintable(item->Field),
              qPrintable(map->ReadTokenize(item->RxBuffer, ttRx, item->Is32Bit).DataAsString));
    }
}

QTEST_GUILESS_MAIN(TestHardwareIdentity)
#include "tst_HardwareIdentity.moc"
