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
#include <QContextMenuEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMenuBar>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>

namespace {

// Returns the main window's top-level menu entries in order, as their texts with accelerator
// ampersands included.
QStringList MenuTexts(QMainWindow* window)
{
    QStringList texts;
    for (QAction* action : window->menuBar()->actions())
        texts << action->text();
    return texts;
}

// Reads the panel's own menu bar, which keeps its entries even while they are shown merged into
// the main window.
QStringList OwnMenuTexts(TDevicePanel* panel)
{
    QStringList texts;
    for (QAction* action : panel->menuBar()->actions())
        texts << action->text();
    return texts;
}

// A panel with the skeleton's menus, tool bar and action rules, and a button to click.
class TStandInPanel : public TDevicePanel
{
public:
    // Sets up the same enable rules a real panel uses: connect and port setup only while the line
    // is closed, disconnect and info reading only while it is open. The probe tab's button counts
    // clicks, so a test can tell whether input reached the panel.
    explicit TStandInPanel(QWidget* owner) : TDevicePanel(std::make_unique<TMBK3370>(), owner)
    {
        CreateMenusAndToolbar();
        EnableWhenClosed({acConnect, acSetupComPort});
        EnableWhenOpen({acDisconnect, acReadInfo});
        btnProbe = new QPushButton(QStringLiteral("Probe"), Pager);
        connect(btnProbe, &QPushButton::clicked, this, [this] { ++Clicks; });
        Pager->addTab(btnProbe, QStringLiteral("Probe"));
    }
    QPushButton* btnProbe;
    int Clicks = 0;
};

// Stand-in panels, so the window states can be driven before any instrument panel exists: MDI children
// at 0 and 5, the column oven's own window at 2.
QList<TPanelRow> TestTable(QList<QPointer<TDevicePanel>>* created)
{
    // Starting from the real table keeps the row names and count of the product list. Every
    // factory is then cleared, so only rows 0, 2 and 5 can open anything.
    QList<TPanelRow> table = ProductPanelTable();
    for (TPanelRow& row : table)
        row.Create = nullptr;
    for (int index : {0, 2, 5}) {
        // Each created panel is appended to the test's list. Its QPointer goes null once the panel
        // is deleted, which the tests wait for.
        table[index].Create = [created](QWidget* owner) {
            auto* panel = new TStandInPanel(owner);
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
    void noContextMenuShowsTheList_data();
    void noContextMenuShowsTheList();
    void panelClosedAfterLogoffKeepsTheListHidden();
    void selectRefuses_data();
    void selectRefuses();
    void panelActionsRefuseWithoutUser();
    void childMenusMergedWhileActive();
    void ovenKeepsItsOwnMenuBar();
    void loginBlocksEveryWindow();
    void portSetupStoresTheFile();
    void closingTheWindowClosesItsPanel_data();
    void closingTheWindowClosesItsPanel();

private:
    void LoginAs(int index, const QString& password);
    TLoginDlg* OpenLogin();
    TStandInPanel* Select(int index);

    std::unique_ptr<QTemporaryDir> FConfig;
    std::unique_ptr<TMainForm> FForm;
    std::unique_ptr<TAPPDataModule> FModule;
    std::unique_ptr<TMessageBoxRecorder> FBoxes;
    QList<QPointer<TDevicePanel>> FPanels;
};

void TestMainForm::init()
{
    // Each test gets a fresh configuration directory, so settings written by one test, such as
    // ComPort.ini, never reach the next.
    FConfig = std::make_unique<QTemporaryDir>();
    AppPaths::SetConfigDir(FConfig->path());
    FBoxes = std::make_unique<TMessageBoxRecorder>();
    FPanels.clear();
    // FPanels is cleared before the form is built, because the table's factories append to it.
    FForm = std::make_unique<TMainForm>(TestTable(&FPanels));
    // The data module is given a factory that makes fake transports, so opening a port uses
    // TFakeTransport.
    FModule = std::make_unique<TAPPDataModule>([] { return std::make_unique<TFakeTransport>(); });
    FForm->show();
}

void TestMainForm::cleanup()
{
    // Panels are deleted while the form still exists. A panel that is already gone yields a null
    // pointer, and deleting null does nothing.
    for (const auto& panel : FPanels)
        delete panel.data();
    FForm.reset();
    FModule.reset();
    FBoxes.reset();
}

TLoginDlg* TestMainForm::OpenLogin()
{
    // After a logoff, once the rules have run.
    if (!QTest::qWaitFor([this] { return FForm->acLogin->isEnabled(); }))
        return nullptr;
    FForm->acLogin->trigger();
    // LoginDlg points at the dialog the action opened and goes null once that dialog is destroyed;
    // the tests wait on that.
    return LoginDlg.data();
}

void TestMainForm::LoginAs(int index, const QString& password)
{
    TLoginDlg* dialog = OpenLogin();
    QVERIFY(dialog);
    dialog->cbUser->setCurrentIndex(index);
    QTest::keyClicks(dialog->EPassword, password);
    // click() runs the code check at once; waiting for the dialog to close is left to the caller.
    dialog->btnLogin->click();
}

TStandInPanel* TestMainForm::Select(int index)
{
    // The execute slot is called directly, bypassing the action's enabled state, so only the
    // checks inside the slot decide.
    FForm->cbDeviceSelection->setCurrentIndex(index);
    FForm->acSelectDeviceExecute();
    // Returns the newest panel created so far, which may come from an earlier call, or nullptr if
    // none was ever created.
    return FPanels.isEmpty() ? nullptr : static_cast<TStandInPanel*>(FPanels.last().data());
}

void TestMainForm::startsLoggedOut()
{
    QCOMPARE(MenuTexts(FForm.get()), QStringList{"Login..."});
    QVERIFY(!FForm->MainToolbar->isVisible());
    // QTRY_ is needed because the action rules apply only after the window is shown, not at
    // construction.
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
    // Row 0 needs no code, and whatever is typed is ignored.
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
    QVERIFY(dialog);
    QCOMPARE(dialog->windowTitle(), QStringLiteral("Login to Instrument"));
    QCOMPARE(dialog->AdvGroupBox1->title(), QStringLiteral("Login"));
    QVERIFY(dialog->btnLogin->isDefault());
    // The password field stays hidden at the first access level.
    if (index == 0)
        QVERIFY(!dialog->EPassword->isVisible());
    LoginAs(index, password);
    QTRY_VERIFY(!LoginDlg);
    QCOMPARE(int(FModule->UserState()), level);
    QVERIFY(FForm->MainToolbar->isVisible());
    // After login the device list shows its first row, and the shell's menu offers logoff and the
    // journal in place of login.
    QCOMPARE(FForm->cbDeviceSelection->currentText(), QStringLiteral("K 2040 HPLC Pump"));
    QCOMPARE(MenuTexts(FForm.get()), (QStringList{"Logoff", "Service Journal..."}));
    QTRY_VERIFY(!FForm->acLogin->isEnabled());
    QVERIFY(FForm->acLogoff->isEnabled());
    QVERIFY(FBoxes->Shown().isEmpty());
}

void TestMainForm::wrongAccessCodes_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("password");
    // Codes are compared exactly: another level's code, a trailing blank, an empty field and a
    // shortened code are all refused.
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
    // A refused code keeps the dialog open, clears the field and returns focus to it, so a retry
    // on the same dialog succeeds.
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
    QVERIFY(dialog);
    QTRY_VERIFY(dialog->isVisible());
    // The group box grows from 57 to 89 pixels when the password row appears and shrinks back when
    // it goes.
    QCOMPARE(dialog->AdvGroupBox1->height(), 57);
    dialog->cbUser->setCurrentIndex(2);
    QVERIFY(dialog->EPassword->isVisible());
    QCOMPARE(dialog->AdvGroupBox1->height(), 89);
    QCOMPARE(dialog->lblPassword->buddy(), dialog->EPassword);
    QCOMPARE(dialog->EPassword->echoMode(), QLineEdit::Password);
    QTest::keyClicks(dialog->EPassword, "70596");
    QCOMPARE(dialog->EPassword->displayText(), QStringLiteral("*****"));
    dialog->cbUser->setCurrentIndex(1);
    // Switching level clears any typed code, so a code entered for one level never carries over to
    // another.
    QCOMPARE(dialog->EPassword->text(), QString());
    dialog->cbUser->setCurrentIndex(0);
    QVERIFY(!dialog->EPassword->isVisible());
    QCOMPARE(dialog->AdvGroupBox1->height(), 57);
    // reject() closes the dialog without logging in, leaving nothing open for cleanup.
    dialog->reject();
}

void TestMainForm::cancelChangesNothing()
{
    TLoginDlg* dialog = OpenLogin();
    QVERIFY(dialog);
    dialog->cbUser->setCurrentIndex(1);
    // Clicking Button2 dismisses the dialog and leaves the user state, the menus and the hidden
    // tool bar unchanged.
    dialog->Button2->click();
    QTRY_VERIFY(!LoginDlg);
    QCOMPARE(FModule->UserState(), usNone);
    QCOMPARE(MenuTexts(FForm.get()), QStringList{"Login..."});
    QVERIFY(!FForm->MainToolbar->isVisible());
}

void TestMainForm::selectionWithoutPanelOpensNothing()
{
    LoginAs(0, "");
    // Index 4 is a row whose factory was cleared, -1 means no selection, and 3 is another row
    // without a factory. None of them opens a panel or raises a message box.
    for (int index : {4, -1, 3}) { // valve drive, no selection, a row without a panel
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
    // Row 5 is an MDI child in the test table, and opening it hides the device list.
    FForm->acSelectDevice->trigger();
    QCOMPARE(FPanels.size(), 1);
    QCOMPARE(FForm->ActiveForm(), FPanels[0].data());
    QVERIFY(!FForm->MainToolbar->isVisible());
    // The port is opened directly so the test can see that closing the panel disconnects it.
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
    // Triggered with the first row still selected after login, this opens the row-0 panel.
    FForm->acSelectDevice->trigger();
    QVERIFY(FModule->ComPort1->Open());
    FForm->acLogoff->trigger();
    // Logoff disconnects the port and returns to the login menu, but the panel stays open.
    QVERIFY(!FModule->ComPort1->Connected());
    QCOMPARE(FModule->UserState(), usNone);
    QCOMPARE(FForm->CurrentMenu(), TMainForm::TMenu::LoginMenu);
    QVERIFY(!FForm->MainToolbar->isVisible());
    QVERIFY(FPanels[0]);

    // Logging in again goes on with the open panel: one panel at a time, so the list stays hidden.
    LoginAs(2, "70596");
    QTRY_VERIFY(!LoginDlg);
    QCOMPARE(FModule->UserState(), usOrvan);
    QVERIFY(!FForm->MainToolbar->isVisible());
    // While a panel is open, the select action stays disabled, and calling its slot directly opens
    // no second panel either.
    QTRY_VERIFY(!FForm->acSelectDevice->isEnabled());
    FForm->acSelectDeviceExecute();
    QCOMPARE(FPanels.size(), 1);
    FPanels[0]->close();
    QTRY_VERIFY(!FPanels[0]);
    QVERIFY(FForm->MainToolbar->isVisible());
    QTRY_VERIFY(FForm->acSelectDevice->isEnabled());
}

void TestMainForm::noContextMenuShowsTheList_data()
{
    QTest::addColumn<QString>("where");
    QTest::newRow("menu bar") << "menu bar";
    QTest::newRow("main window") << "main window";
    QTest::newRow("hidden tool bar") << "tool bar";
}

void TestMainForm::noContextMenuShowsTheList()
{
    QFETCH(QString, where);
    // The three targets are the menu bar, the hidden tool bar, and the MDI area standing in for
    // the main window.
    QWidget* target = where == "menu bar"   ? static_cast<QWidget*>(FForm->menuBar())
                      : where == "tool bar" ? static_cast<QWidget*>(FForm->MainToolbar)
                                            : static_cast<QWidget*>(FForm->MdiArea);
    QVERIFY(QTest::qWaitForWindowExposed(FForm.get()));
    const QPoint inside(5, 5);
    QContextMenuEvent click(QContextMenuEvent::Mouse, inside, target->mapToGlobal(inside));
    QApplication::sendEvent(target, &click);
    // The short wait gives any popup time to appear before the test checks that none did.
    QTest::qWait(50);
    QCOMPARE(QApplication::activePopupWidget(), nullptr);
    // A null popup menu means the window offers no menu for toggling its tool bar at all.
    QCOMPARE(FForm->createPopupMenu(), nullptr);
    QVERIFY(!FForm->MainToolbar->toggleViewAction()->isVisible());
    QVERIFY(!FForm->MainToolbar->isVisible());
}

void TestMainForm::panelClosedAfterLogoffKeepsTheListHidden()
{
    LoginAs(0, "");
    TStandInPanel* panel = Select(0);
    QVERIFY(panel);
    FForm->acLogoff->trigger();
    panel->close();
    // Closing a panel while logged out keeps the device list hidden; it returns only with the next
    // login.
    QTRY_VERIFY(FPanels.isEmpty() || !FPanels[0]);
    QCOMPARE(FForm->ActiveForm(), nullptr);
    QVERIFY(!FForm->MainToolbar->isVisible());
    QTRY_VERIFY(!FForm->acSelectDevice->isEnabled());
    // The next login shows it.
    LoginAs(0, "");
    QTRY_VERIFY(!LoginDlg);
    QVERIFY(FForm->MainToolbar->isVisible());
}

void TestMainForm::selectRefuses_data()
{
    QTest::addColumn<bool>("loggedIn");
    QTest::newRow("nobody logged in") << false;
    QTest::newRow("a panel is open") << true;
}

void TestMainForm::selectRefuses()
{
    QFETCH(bool, loggedIn);
    if (loggedIn) {
        LoginAs(0, "");
        QVERIFY(Select(5));
    }
    // Whatever showed the list (it should never show), the action itself does nothing.
    FForm->MainToolbar->show();
    QTRY_VERIFY(!FForm->acSelectDevice->isEnabled());
    const int before = FPanels.size();
    FForm->cbDeviceSelection->setCurrentIndex(0);
    FForm->acSelectDevice->trigger();
    // Both the action and the slot are tried; the unchanged panel count shows that neither opened
    // anything.
    FForm->acSelectDeviceExecute();
    QCOMPARE(FPanels.size(), before);
}

void TestMainForm::panelActionsRefuseWithoutUser()
{
    LoginAs(0, "");
    TStandInPanel* panel = Select(0);
    // This confirms the panel's connect action was enabled while a user was logged in, before the
    // logoff disabled it.
    QTRY_VERIFY(panel->acConnect->isEnabled());
    FForm->acLogoff->trigger();

    QTRY_VERIFY(!panel->acConnect->isEnabled());
    QVERIFY(!panel->acSetupComPort->isEnabled());
    panel->acConnectExecute();
    QVERIFY(!FModule->ComPort1->Connected());
    panel->acSetupComPortExecute();
    QVERIFY(!panel->findChild<QDialog*>());
    // Even on a line opened behind its back, the panel sends nothing without a user.
    QVERIFY(FModule->ComPort1->Open());
    QTRY_VERIFY(!panel->acReadInfo->isEnabled());
    panel->acReadInfoExecute();
    QVERIFY(!panel->SendTxCOMItem("Serial", "00012"));
    QCOMPARE(FModule->ComQueueCount(), 0);
    QCOMPARE(panel->ComLog->Count(), 0);
}

void TestMainForm::childMenusMergedWhileActive()
{
    LoginAs(0, "");
    TStandInPanel* panel = Select(5);
    const QStringList childMenus{"E&xit", "Communication", "Print"};
    QCOMPARE(MenuTexts(FForm.get()), (QStringList{"Logoff", "Service Journal..."} + childMenus));
    QCOMPARE(FForm->MergedMenuOwner(), panel);
    // The panel's menus appear in the main window's bar, so its own bar is hidden to avoid a
    // second row, yet it keeps its entries.
    QVERIFY(panel->menuBar()->isHidden()); // no second menu row
    QCOMPARE(OwnMenuTexts(panel), childMenus);

    // The merged items are the panel's own: "Print" holds its "Print Protocol...".
    QMenu* print = FForm->menuBar()->actions().at(4)->menu();
    QVERIFY(print);
    QCOMPARE(print->actions(), QList<QAction*>{panel->acPrint});
    // A logoff swaps the shell's own item; the active panel's menus stay.
    FForm->acLogoff->trigger();
    // Logoff swaps only the shell's entries for the login entry; the merged menus stay until the
    // panel closes.
    QCOMPARE(MenuTexts(FForm.get()), QStringList{"Login..."} + childMenus);

    panel->close();
    QTRY_VERIFY(!FPanels[0]);
    QCOMPARE(MenuTexts(FForm.get()), QStringList{"Login..."});
    QCOMPARE(FForm->MergedMenuOwner(), nullptr);
}

void TestMainForm::ovenKeepsItsOwnMenuBar()
{
    LoginAs(0, "");
    TStandInPanel* oven = Select(2);
    // Row 2 opens as a top-level window instead of an MDI child, keeps its own visible menu bar
    // and merges nothing into the main window.
    QVERIFY(oven->isWindow());
    QVERIFY(QTest::qWaitForWindowExposed(oven));
    QCOMPARE(MenuTexts(FForm.get()), (QStringList{"Logoff", "Service Journal..."}));
    QVERIFY(oven->menuBar()->isVisible());
    QCOMPARE(OwnMenuTexts(oven), (QStringList{"E&xit", "Communication", "Print"}));
    QTRY_VERIFY(FForm->MdiArea->subWindowList().isEmpty());
}

void TestMainForm::loginBlocksEveryWindow()
{
    LoginAs(0, "");
    TStandInPanel* oven = Select(2);
    QVERIFY(QTest::qWaitForWindowExposed(oven));
    FForm->acLogoff->trigger();
    // The probe tab is made current so its button is exposed and can take a real click.
    oven->Pager->setCurrentWidget(oven->btnProbe);
    QVERIFY(QTest::qWaitForWindowExposed(oven->btnProbe));
    // The click point is converted to the panel window's coordinates, because clicks are sent to
    // that window's handle.
    const QPoint probe = oven->btnProbe->mapTo(oven, oven->btnProbe->rect().center());
    // A window of the program that belongs to no other (as a report window may).
    QPushButton elsewhere(QStringLiteral("Elsewhere"));
    int elsewhereClicks = 0;
    connect(&elsewhere, &QPushButton::clicked, this, [&] { ++elsewhereClicks; });
    elsewhere.show();
    QVERIFY(QTest::qWaitForWindowExposed(&elsewhere));
    const QPoint centre = elsewhere.rect().center();
    // Clicks through the window system, where a modal window blocks the others.
    QTest::mouseClick(oven->windowHandle(), Qt::LeftButton, {}, probe);
    QTest::mouseClick(elsewhere.windowHandle(), Qt::LeftButton, {}, centre);
    QCOMPARE(oven->Clicks, 1);
    QCOMPARE(elsewhereClicks, 1);

    TLoginDlg* dialog = OpenLogin();
    QVERIFY(dialog);
    QVERIFY(QTest::qWaitForWindowExposed(dialog));
    // While the dialog is open, clicks on the oven, on a window that belongs to no other, and on
    // the main form's menu bar are all ignored, and no menu pops up.
    QCOMPARE(QApplication::activeModalWidget(), dialog);
    QTest::mouseClick(oven->windowHandle(), Qt::LeftButton, {}, probe);
    QTest::mouseClick(elsewhere.windowHandle(), Qt::LeftButton, {}, centre);
    QTest::mouseClick(FForm->windowHandle(), Qt::LeftButton, {},
                      FForm->menuBar()->mapTo(FForm.get(), QPoint(10, 5)));
    QCOMPARE(oven->Clicks, 1);
    QCOMPARE(elsewhereClicks, 1);
    QCOMPARE(QApplication::activePopupWidget(), nullptr);

    // After cancelling, clicks reach both windows again, and each count reaches 2.
    dialog->Button2->click();
    QTRY_VERIFY(!LoginDlg);
    QTest::mouseClick(oven->windowHandle(), Qt::LeftButton, {}, probe);
    QTest::mouseClick(elsewhere.windowHandle(), Qt::LeftButton, {}, centre);
    QCOMPARE(oven->Clicks, 2);
    QCOMPARE(elsewhereClicks, 2);
}

void TestMainForm::portSetupStoresTheFile()
{
    // Registers a simulated port so the dialog lists it with its description; the port is
    // unregistered at the end of the test.
    PortCatalogue::RegisterSimulatedPort("/dev/pts/99", "Simulated K 3370 Column Oven");
    ShowSetupDialog(FModule->ComPort1, FForm.get());
    auto* dialog = FForm->findChild<TComPortSetupDlg*>();
    QVERIFY(dialog);
    const int simulated = dialog->cbPort->findData("/dev/pts/99");
    QVERIFY(simulated >= 0);
    QVERIFY(dialog->cbPort->itemText(simulated).contains("Simulated K 3370 Column Oven"));
    dialog->cbPort->setCurrentIndex(simulated);
    dialog->cbParity->setCurrentIndex(dialog->cbParity->findText("Even"));
    // accept() applies the choice to the port and writes ComPort.ini in the test's configuration
    // directory under the ComPort1 group.
    dialog->accept();
    QCOMPARE(FModule->ComPort1->Port(), QStringLiteral("/dev/pts/99"));
    QSettings ini(AppPaths::ConfigFile("ComPort.ini"), QSettings::IniFormat);
    QCOMPARE(ini.value("ComPort1/Port").toString(), QStringLiteral("/dev/pts/99"));
    QCOMPARE(ini.value("ComPort1/Parity").toString(), QStringLiteral("Even"));
    // FlowControl was left as the dialog showed it, and it is stored even so.
    QCOMPARE(ini.value("ComPort1/FlowControl").toString(), QStringLiteral("Hardware"));
    PortCatalogue::UnregisterSimulatedPort("/dev/pts/99");
}

void TestMainForm::closingTheWindowClosesItsPanel_data()
{
    QTest::addColumn<int>("index");
    // Covers both an MDI child and a panel in its own top-level window.
    QTest::newRow("child window") << 0;
    QTest::newRow("the column oven's own window") << 2;
}

void TestMainForm::closingTheWindowClosesItsPanel()
{
    QFETCH(int, index);
    LoginAs(0, QString());
    QTRY_VERIFY(!LoginDlg);
    TStandInPanel* panel = Select(index);
    QVERIFY(panel && panel->isVisible());
    QSignalSpy panelClosed(panel, &TDevicePanel::PanelClosed);
    QSignalSpy closed(FForm.get(), &TMainForm::Closed);
    // close() returns true, so the open panel does not stop the main window from closing.
    QVERIFY(FForm->close());
    // The panel's own close ran before the window's, not only its destructor afterwards.
    QCOMPARE(panelClosed.size(), 1);
    QCOMPARE(closed.size(), 1);
    QVERIFY(!FForm->isVisible());
    // The panel is deleted as well, which its QPointer shows by going null.
    QTRY_VERIFY(!FPanels.last());
}

QTEST_MAIN(TestMainForm)
#include "tst_MainForm.moc"
