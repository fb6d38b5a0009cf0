// The "Instrument Scripting" page against the simulated autosampler: the state table of its actions,
// a repeated run that the status bar follows until "Stop", refusals, and script files saved and opened.
#include "autosampler/K7290Frm.h"
#include "autosampler/K7290ScriptPage.h"
#include "autosampler/ScriptEditor.h"
#include "comm/ComPort.h"
#include "widgets/HtmlStatusBar.h"
#include "widgets/MessageBoxes.h"

#include "../panels/PanelFixture.h"

#include <QAction>
#include <QCheckBox>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <QToolBar>
#include <QToolButton>

class TestK7290ScriptPage : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void pageAndStatusBar();
    void stateTable();
    void repeatedRunUntilStop();
    void refusalReturnsToLoaded();
    void saveAndOpen();
    void unreadableFileChangesNothing();
    void closingDuringARun();

private:
    void Open();
    QString Panel(int panel) const { return FPage->ScriptStatusBar->PanelText(panel); }
    // Run, Stop, Save enabled, editor enabled.
    QString States() const
    {
        QString states;
        for (const bool state : {FPage->acRunScript->isEnabled(), FPage->acStopScript->isEnabled(),
                                 FPage->acSaveScript->isEnabled(), FPage->mmScript->isEnabled()})
            states += state ? '1' : '0';
        return states;
    }

    std::unique_ptr<TPanelFixture> F;
    QPointer<TK7290Frm> FForm;
    QPointer<TK7290ScriptPage> FPage;
};

void TestK7290ScriptPage::init()
{
    QLocale::setDefault(QLocale::c());
    F = std::make_unique<TPanelFixture>("K7290", usOrvan);
}

void TestK7290ScriptPage::cleanup()
{
    delete FForm.data();
    F.reset();
}

void TestK7290ScriptPage::Open()
{
    FForm = new TK7290Frm;
    FForm->resize(1280, 900);
    FForm->show();
    FForm->acConnect->trigger();
    QVERIFY(APPDataModule->ComPort1->Connected());
    FPage = FForm->findChild<TK7290ScriptPage*>(QStringLiteral("ScriptingPage"));
    QVERIFY(FPage);
    FForm->Pager->setCurrentWidget(FPage);
}

void TestK7290ScriptPage::pageAndStatusBar()
{
    Open();
    QCOMPARE(FForm->Pager->tabText(FForm->Pager->indexOf(FPage)), QStringLiteral("Instrument Scripting"));
    QStringList captions;
    for (QAction* action : {FPage->acNewScript, FPage->acOpenScript, FPage->acSaveScript,
                            FPage->acPrintScript, FPage->acRunScript, FPage->acStopScript})
        captions << action->text();
    QCOMPARE(captions, (QStringList{"New", "Open...", "Save", "Print...", "Run", "Stop"}));
    QStringList buttons;
    for (QAction* action : FPage->ScriptToolbar->actions()) {
        if (auto* button = qobject_cast<QToolButton*>(FPage->ScriptToolbar->widgetForAction(action)))
            buttons << button->text();
    }
    QCOMPARE(buttons, (QStringList{"New", "Open...", "Save", "Print...", "Run", "Stop"}));
    QCOMPARE(FPage->cbRepeatScript->text(), QStringLiteral("Repeat Script"));
    QVERIFY(!FPage->cbRepeatScript->isChecked());
    QCOMPARE(FPage->Button1->text(), QStringLiteral("Reset Cycle Counter"));
    QCOMPARE(FPage->ScriptStatusBar->PanelCount(), 9);
    QCOMPARE(Panel(1), QStringLiteral("<b>STOPPED</b>"));
    QCOMPARE(Panel(7), QStringLiteral("<b>0ms (0ms)</b>"));
    QVERIFY(FPage->HelpText->toPlainText().contains("Move axis [M] to position [POS]"));
    QVERIFY(FPage->mmScript->GutterWidth() > 0);
}

void TestK7290ScriptPage::stateTable()
{
    Open();
    QTRY_COMPARE(States(), QStringLiteral("0001")); // empty
    FPage->mmScript->setPlainText("HOME X");
    QTRY_COMPARE(States(), QStringLiteral("1011")); // loaded, changed
    FPage->acNewScript->trigger();
    QTRY_COMPARE(States(), QStringLiteral("0001"));
    QVERIFY(FPage->mmScript->toPlainText().isEmpty());
    // Typed and deleted again: a run with no line ends at once.
    FPage->mmScript->setPlainText("x");
    FPage->mmScript->clear();
    QTRY_VERIFY(FPage->acRunScript->isEnabled());
    FPage->acRunScript->trigger();
    QVERIFY(!FPage->Engine->Running());
    QCOMPARE(Panel(1), QStringLiteral("<b>STOPPED</b>"));
    QCOMPARE(States(), QStringLiteral("1011"));
    QVERIFY(!FPage->acPrintScript->isEnabled());
}

void TestK7290ScriptPage::repeatedRunUntilStop()
{
    Open();
    FForm->GetStatusTimer->stop();
    FPage->mmScript->setPlainText("MOVE VS 1\nDELAY 1\nMOVE VS 0");
    FPage->cbRepeatScript->setChecked(true);
    QTRY_VERIFY(FPage->acRunScript->isEnabled());
    FPage->acRunScript->trigger();
    QCOMPARE(States(), QStringLiteral("0110"));
    QCOMPARE(Panel(1), QStringLiteral("<b>STARTED</b>"));
    QCOMPARE(FPage->mmScript->ActiveLine(), 0);
    QTRY_COMPARE_WITH_TIMEOUT(Panel(5), QStringLiteral("<b>2</b>"), 20000);
    QVERIFY(F->Sim->RequestCount() > 0);
    FPage->acStopScript->trigger();
    QVERIFY(!FPage->Engine->Running());
    QVERIFY(!FForm->ReadyWait->IsWaiting());
    QCOMPARE(Panel(1), QStringLiteral("<b>STOPPED</b>"));
    QTRY_COMPARE(States(), QStringLiteral("1011"));
    QCOMPARE(FPage->mmScript->ActiveLine(), -1);
    // The count goes on with the next run until it is reset.
    QCOMPARE(FPage->Engine->Cycle(), 2);
    FPage->Button1->click();
    QCOMPARE(FPage->Engine->Cycle(), 1);
}

void TestK7290ScriptPage::refusalReturnsToLoaded()
{
    Open();
    FPage->mmScript->setPlainText("MOVE X");
    QTRY_VERIFY(FPage->acRunScript->isEnabled());
    FPage->acRunScript->trigger();
    QCOMPARE(F->Boxes.LastText(), QStringLiteral("'' is not a valid floating point value."));
    QVERIFY(!FPage->Engine->Running());
    QTRY_COMPARE(States(), QStringLiteral("1011"));
}

void TestK7290ScriptPage::saveAndOpen()
{
    Open();
    QTemporaryDir dir;
    FPage->mmScript->setPlainText("HOME X\nMOVE X 10\nDELAY 3");
    QVERIFY(FPage->SaveScript(dir.filePath("motions")));
    QFile saved(dir.filePath("motions.isf"));
    QVERIFY(saved.open(QIODevice::ReadOnly));
    QCOMPARE(saved.readAll(), QByteArray("HOME X\nMOVE X 10\nDELAY 3\n"));
    QVERIFY(!FPage->FScriptChanged);
    FPage->acNewScript->trigger();
    QVERIFY(FPage->LoadScript(dir.filePath("motions.isf")));
    QCOMPARE(FPage->mmScript->toPlainText(), QStringLiteral("HOME X\nMOVE X 10\nDELAY 3"));
    QVERIFY(FPage->FScriptData && !FPage->FScriptChanged);
}

void TestK7290ScriptPage::unreadableFileChangesNothing()
{
    Open();
    QTemporaryDir dir;
    FPage->mmScript->setPlainText("HOME Y");
    QVERIFY(!FPage->LoadScript(dir.filePath("missing.isf")));
    QVERIFY(F->Boxes.LastText().startsWith("Cannot open file"));
    QVERIFY(!FPage->SaveScript(dir.filePath("no/such/dir/x.isf")));
    QVERIFY(F->Boxes.LastText().startsWith("Cannot create file"));
    QCOMPARE(FPage->mmScript->toPlainText(), QStringLiteral("HOME Y"));
    QVERIFY(FPage->FScriptData && FPage->FScriptChanged);
}

void TestK7290ScriptPage::closingDuringARun()
{
    Open();
    FPage->mmScript->setPlainText("MOVE X 100\nDELAY 50");
    QTRY_VERIFY(FPage->acRunScript->isEnabled());
    FPage->acRunScript->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(FPage->Engine->InDelay(), 20000);
    FForm->close();
    QTRY_VERIFY(!FForm);
    QVERIFY(WaitUntilIdle());
    QTest::qWait(300); // timers of the closed window would fire here
}

QTEST_MAIN(TestK7290ScriptPage)
#include "tst_K7290ScriptPage.moc"
