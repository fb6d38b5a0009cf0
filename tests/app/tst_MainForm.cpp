// The main window's states and the login dialog, driven through their real actions and controls.
#include "app/LoginDlg.h"
#include "app/MainForm.h"
#include "comm/APPDataModule.h"
#include "comm/PortCatalogue.h"
#include "panels/ComPortSetupDlg.h"
#include "panels/DevicePanel.h"
#include "util/AppPaths.h"
#include "widgets/MessageBoxes.h"

#include "../support/FakeTransport.h"

#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>

namespace {

QStringList MenuTexts(QMainWindow* window)
{
    QStringList texts;
    for (QAction* action : window->menuBar()->actions())
        texts << action->text();
    return texts;
}

// A stand-in panel row, so the window states can be driven before any instrument panel exists.
QList<TPanelRow> TestTable(QList<QPointer<TDevicePanel>>* created)
{
    QList<TPanelRow> table = ProductPanelTable();
    for (TPanelRow& row : table)
        row.Create = nullptr;
    for (int index : {0, 5}) {
        table[index].Create = [created](QWidget* owner) {
            auto* panel = new TDevicePanel(std::make_unique<TMBK3370>(), owner);
            created->append(panel);
            return panel;
        };
    }
    return table;
}

} // namespace

class TestMainForm : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void startsLoggedOut();
    void login_data();
    void login();
    void wrongAccessCodes_data();
    void wrongAccessCodes();
    void passwordFieldFollowsTheLevel();
    void cancelChangesNothing();
    void selectionWithoutPanelOpensNothing();
    void panelOpensAndClosesBackToTheList();
    void logoffLeavesThePanelOpen();
    void portSetupStoresTheFile();

private:
    void LoginAs(int index, const QString& password);
    TLoginDlg* OpenLogin();

    std::unique_ptr<QTemporaryDir> FConfig;
    std::unique_ptr<TMainForm> FForm;
    std::unique_ptr<TAPPDataModule> FModule;
    std::unique_ptr<TMessageBoxRecorder> FBoxes;
    QList<QPointer<TDevicePanel>> FPanels;
};

void TestMainForm::init()
{
    FConfig = std::make_unique<QTemporaryDir>();
    AppPaths::SetConfigDir(FConfig->path());
    FBoxes = std::make_unique<TMessageBoxRecorder>();
    FPanels.clear();
    FForm = std::make_unique<TMainForm>(TestTable(&FPanels));
    FModule = std::make_unique<TAPPDataModule>([] { return std::make_unique<TFakeTransport>(); });
    FForm->show();
}

void TestMainForm::cleanup()
{
    for (const auto& panel : FPanels)
        delete panel.data();
    FForm.reset();
    FModule.reset();
    FBoxes.reset();
}

TLoginDlg* TestMainForm::OpenLogin()
{
    FForm->acLogin->trigger();
    return LoginDlg.data();
}

void TestMainForm::LoginAs(int index, const QString& password)
{
    TLoginDlg* dialog = OpenLogin();
    QVERIFY(dialog);
    dialog->cbUser->setCurrentIndex(index);
    QTest::keyClicks(dialog->EPassword, password);
    dialog->btnLogin->click();
}

void TestMainForm::startsLoggedOut()
{
    QCOMPARE(MenuTexts(FForm.get()), QStringList{"Login..."});
    QVERIFY(!FForm->MainToolbar->isVisible());
    QTRY_VERIFY(!FForm->acLogoff->isEnabled());
    QVERIFY(FForm->acLogin->isEnabled());
    QCOMPARE(FForm->cbDeviceSelection->count(), 6);
    QCOMPARE(FForm->cbDeviceSelection->itemText(4), QStringLiteral("K 8150 Valve Drive"));
    QCOMPARE(FForm->lblSelectDevice->buddy(), FForm->cbDeviceSelection);
}

void TestMainForm::login_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("password");
    QTest::addColumn<int>("level");
    QTest::newRow("Standard Access, no code") << 0 << "" << int(usCustomer);
    QTest::newRow("Standard Access ignores a typed code") << 0 << "anything" << int(usCustomer);
    QTest::newRow("Restricted Access") << 1 << "57039" << int(usService);
    QTest::newRow("Protected Access") << 2 << "70596" << int(usOrvan);
}

void TestMainForm::login()
{
    QFETCH(int, index);
    QFETCH(QString, password);
    QFETCH(int, level);
    TLoginDlg* dialog = OpenLogin();
    QCOMPARE(dialog->windowTitle(), QStringLiteral("Login to Instrument"));
    QCOMPARE(dialog->AdvGroupBox1->title(), QStringLiteral("Login"));
    QVERIFY(dialog->btnLogin->isDefault());
    if (index == 0)
        QVERIFY(!dialog->EPassword->isVisible());
    LoginAs(index, password);
    QTRY_VERIFY(!LoginDlg);
    QCOMPARE(int(FModule->UserState()), level);
    QVERIFY(FForm->MainToolbar->isVisible());
    QCOMPARE(FForm->cbDeviceSelection->currentText(), QStringLiteral("K 2040 HPLC Pump"));
    QCOMPARE(MenuTexts(FForm.get()), QStringList{"Logoff"});
    QTRY_VERIFY(!FForm->acLogin->isEnabled());
    QVERIFY(FForm->acLogoff->isEnabled());
    QVERIFY(FBoxes->Shown().isEmpty());
}

void TestMainForm::wrongAccessCodes_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("password");
    QTest::newRow("other level's code") << 1 << "70596";
    QTest::newRow("code with a trailing blank") << 1 << "57039 ";
    QTest::newRow("empty") << 2 << "";
    QTest::newRow("case and digits matter") << 2 << "7059";
}

void TestMainForm::wrongAccessCodes()
{
    QFETCH(int, index);
    QFETCH(QString, password);
    LoginAs(index, password);
    QVERIFY(LoginDlg);
    QCOMPARE(FBoxes->LastText(), QStringLiteral("Wrong Password Entered!"));
    QCOMPARE(LoginDlg->EPassword->text(), QString());
    QTRY_COMPARE(QApplication::focusWidget(), LoginDlg->EPassword);
    QCOMPARE(FModule->UserState(), usNone);
    // Another try with the right code still works.
    QTest::keyClicks(LoginDlg->EPassword, index == 1 ? "57039" : "70596");
    LoginDlg->btnLogin->click();
    QTRY_VERIFY(!LoginDlg);
    QCOMPARE(FModule->UserState(), index == 1 ? usService : usOrvan);
}

void TestMainForm::passwordFieldFollowsTheLevel()
{
    TLoginDlg* dialog = OpenLogin();
    QTRY_VERIFY(dialog->isVisible());
    QCOMPARE(dialog->AdvGroupBox1->height(), 57);
    dialog->cbUser->setCurrentIndex(2);
    QVERIFY(dialog->EPassword->isVisible());
    QCOMPARE(dialog->AdvGroupBox1->height(), 89);
    QCOMPARE(dialog->lblPassword->buddy(), dialog->EPassword);
    QCOMPARE(dialog->EPassword->echoMode(), QLineEdit::Password);
    QTest::keyClicks(dialog->EPassword, "70596");
    dialog->cbUser->setCurrentIndex(1);
    QCOMPARE(dialog->EPassword->text(), QString());
    dialog->cbUser->setCurrentIndex(0);
    QVERIFY(!dialog->EPassword->isVisible());
    QCOMPARE(dialog->AdvGroupBox1->height(), 57);
    dialog->reject();
}

void TestMainForm::cancelChangesNothing()
{
    TLoginDlg* dialog = OpenLogin();
    dialog->cbUser->setCurrentIndex(1);
    dialog->Button2->click();
    QTRY_VERIFY(!LoginDlg);
    QCOMPARE(FModule->UserState(), usNone);
    QCOMPARE(MenuTexts(FForm.get()), QStringList{"Login..."});
    QVERIFY(!FForm->MainToolbar->isVisible());
}

void TestMainForm::selectionWithoutPanelOpensNothing()
{
    LoginAs(0, "");
    for (int index : {4, -1, 2}) { // valve drive, no selection, a row without a panel
        FForm->cbDeviceSelection->setCurrentIndex(index);
        FForm->acSelectDevice->trigger();
        QCOMPARE(FForm->ActiveForm(), nullptr);
        QVERIFY(FForm->MainToolbar->isVisible());
    }
    QVERIFY(FPanels.isEmpty());
    QVERIFY(FBoxes->Shown().isEmpty());
}

void TestMainForm::panelOpensAndClosesBackToTheList()
{
    LoginAs(0, "");
    FForm->cbDeviceSelection->setCurrentIndex(5);
    FForm->acSelectDevice->trigger();
    QCOMPARE(FPanels.size(), 1);
    QCOMPARE(FForm->ActiveForm(), FPanels[0].data());
    QVERIFY(!FForm->MainToolbar->isVisible());
    QVERIFY(FModule->ComPort1->Open());

    FPanels[0]->close();
    QTRY_VERIFY(!FPanels[0]);
    QCOMPARE(FForm->ActiveForm(), nullptr);
    QVERIFY(FForm->MainToolbar->isVisible());
    QVERIFY(!FModule->ComPort1->Connected());
}

void TestMainForm::logoffLeavesThePanelOpen()
{
    LoginAs(1, "57039");
    FForm->acSelectDevice->trigger();
    QVERIFY(FModule->ComPort1->Open());
    FForm->acLogoff->trigger();
    QVERIFY(!FModule->ComPort1->Connected());
    QCOMPARE(FModule->UserState(), usNone);
    QCOMPARE(MenuTexts(FForm.get()), QStringList{"Login..."});
    QVERIFY(!FForm->MainToolbar->isVisible());
    QVERIFY(FPanels[0]);

    // Logging in again shows the list beside the open panel; a second selection opens a second panel.
    LoginAs(2, "70596");
    QTRY_VERIFY(!LoginDlg);
    QVERIFY(FForm->MainToolbar->isVisible());
    FForm->acSelectDevice->trigger();
    QCOMPARE(FPanels.size(), 2);
    QCOMPARE(FForm->ActiveForm(), FPanels[1].data());
    QVERIFY(FPanels[0]);
}

void TestMainForm::portSetupStoresTheFile()
{
    PortCatalogue::RegisterSimulatedPort("/dev/pts/99", "Simulated K 3370 Column Oven");
    ShowSetupDialog(FModule->ComPort1, FForm.get());
    auto* dialog = FForm->findChild<TComPortSetupDlg*>();
    QVERIFY(dialog);
    const int simulated = dialog->cbPort->findData("/dev/pts/99");
    QVERIFY(simulated >= 0);
    QVERIFY(dialog->cbPort->itemText(simulated).contains("Simulated K 3370 Column Oven"));
    dialog->cbPort->setCurrentIndex(simulated);
    dialog->cbParity->setCurrentIndex(dialog->cbParity->findText("Even"));
    dialog->accept();
    QCOMPARE(FModule->ComPort1->Port(), QStringLiteral("/dev/pts/99"));
    QSettings ini(AppPaths::ConfigFile("ComPort.ini"), QSettings::IniFormat);
    QCOMPARE(ini.value("ComPort1/Port").toString(), QStringLiteral("/dev/pts/99"));
    QCOMPARE(ini.value("ComPort1/Parity").toString(), QStringLiteral("Even"));
    QCOMPARE(ini.value("ComPort1/FlowControl").toString(), QStringLiteral("Hardware"));
    PortCatalogue::UnregisterSimulatedPort("/dev/pts/99");
}

QTEST_MAIN(TestMainForm)
#include "tst_MainForm.moc"
