// The "Instrument Scripting" page against the simulated autosampler: the state table of its actions,
// a repeated run that the status bar follows until "Stop", refusals, a run ended by the line going away
// or by a refused write, script files saved (atomically) and opened, and the question before unsaved
// changes are discarded.
#include "autosampler/K7290Frm.h"
#include "autosampler/K7290ScriptPage.h"
#include "autosampler/ScriptEditor.h"
#include "comm/ComPort.h"
#include "widgets/HtmlStatusBar.h"
#include "widgets/MessageBoxes.h"

#include "comm/RegisterTransaction.h"

#include "../panels/PanelFixture.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QMimeData>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>

#include <csignal>
#include <sys/resource.h>

// FFrames collects requests only after Listen() is called. init() clears it, so every test and row
// starts with none.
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
    void lineGoneStopsTheRun_data();
    void lineGoneStopsTheRun();
    void refusedWriteStopsTheRun();
    void failedSaveKeepsTheOldFile_data();
    void failedSaveKeepsTheOldFile();
    void saveFollowsTheText();
    void askBeforeDiscarding_data();
    void askBeforeDiscarding();

private:
    void Open();
    // Records the frames the simulator receives.
    void Listen();
    // The requests of a script among them: writes and motor-state reads.
    QStringList ScriptFrames() const;
    // Accepts the file dialog `name` of the page with `path`.
    bool Choose(const char* name, const QString& path);
    QStringList FFrames;
    // Text of the status-bar panel at that index. The checks use panel 1 for STARTED/STOPPED,
    // panel 5 for the cycle count and panel 8 for the stop message.
    QString Panel(int panel) const { return FPage->ScriptStatusBar->PanelText(panel); }
    // Run, Stop, Save enabled, editor enabled.
    QString States() const
    {
        // One character per flag, for example "0110" while running: Run off, Stop on, Save on,
        // editor off.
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
    // The fixture is new, but FFrames belongs to the test object and would keep the previous row's
    // frames.
    FFrames.clear();
}

void TestK7290ScriptPage::cleanup()
{
    // The window goes before the fixture whose port it uses.
    delete FForm.data();
    F.reset();
}

void TestK7290ScriptPage::Open()
{
    FForm = new TK7290Frm;
    FForm->resize(1280, 900);
    FForm->show();
    // Unlike the line-loss tests, Open() here only checks that the port connected and brings the
    // scripting page to the front. Tests that need the line to be ready wait for Run to be
    // enabled.
    FForm->acConnect->trigger();
    QVERIFY(APPDataModule->ComPort1->Connected());
    FPage = FForm->findChild<TK7290ScriptPage*>(QStringLiteral("ScriptingPage"));
    QVERIFY(FPage);
    FForm->Pager->setCurrentWidget(FPage);
}

void TestK7290ScriptPage::Listen()
{
    // The connection belongs to the current simulator, so a test that makes a new one must call
    // Listen() again. With `this` as context, the connection ends when either object is destroyed.
    connect(F->Sim.get(), &TSimulatedInstrument::RequestReceived, this,
            [this](const QByteArray& line) { FFrames << QString::fromLatin1(line).trimmed(); });
}

QStringList TestK7290ScriptPage::ScriptFrames() const
{
    // Built through the window's ModBus object, so the filter matches the exact bytes the window
    // sends for the motor-state read instead of a fixed text.
    const QString motorState =
        MakeRegisterTransaction(*FForm->ModBus, mbaRead, QStringLiteral("u16_Status_Motor")).Item->TxBuffer;
    QStringList frames;
    for (const QString& frame : FFrames) {
        // Frames with these two prefixes are counted as the script's writes, and so is any frame
        // equal to the motor-state read. Poll and other reads are left out.
        if (frame.startsWith(":0F06") || frame.startsWith(":0F10") || frame == motorState)
            frames << frame;
    }
    return frames;
}

bool TestK7290ScriptPage::Choose(const char* name, const QString& path)
{
    auto* dialog = FPage->findChild<QFileDialog*>(QLatin1String(name));
    // False when no dialog of that name is open, so the caller's QVERIFY fails instead of waiting.
    if (!dialog)
        return false;
    dialog->setObjectName(QString()); // the next dialog of the same name is another one
    dialog->selectFile(path);
    static_cast<QDialog*>(dialog)->accept(); // as the dialog's own button does
    return true;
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
        // qobject_cast skips any toolbar widget that is not a tool button, so only button captions
        // are collected, in toolbar order.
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
    // With no text, only the editor is enabled.
    QTRY_COMPARE(States(), QStringLiteral("0001")); // empty
    FPage->mmScript->setPlainText("HOME X");
    QTRY_COMPARE(States(), QStringLiteral("1011")); // loaded, changed
    // The queued answer is used for the question that New asks about the changed text.
    F->Boxes.QueueSaveAnswer(TSaveAnswer::Discard);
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
    QCOMPARE(States(), QStringLiteral("1001")); // the text is what "New" left: nothing to save
    QVERIFY(!FPage->acPrintScript->isEnabled());
    // "Run" needs the line.
    FForm->acDisconnect->trigger();
    QVERIFY(!FPage->acRunScript->isEnabled());
}

void TestK7290ScriptPage::repeatedRunUntilStop()
{
    Open();
    FForm->GetStatusTimer->stop();
    FPage->mmScript->setPlainText("MOVE VS 1\nDELAY 1\nMOVE VS 0");
    FPage->cbRepeatScript->setChecked(true);
    QTRY_VERIFY(FPage->acRunScript->isEnabled());
    FPage->acRunScript->trigger();
    // During a run Run and the editor are off. Stop and Save stay on.
    QCOMPARE(States(), QStringLiteral("0110"));
    QCOMPARE(Panel(1), QStringLiteral("<b>STARTED</b>"));
    QCOMPARE(FPage->mmScript->ActiveLine(), 0);
    // Panel 5 reaching 2 means the second cycle started. Each cycle holds two moves and a delay,
    // hence up to 20 s.
    QTRY_COMPARE_WITH_TIMEOUT(Panel(5), QStringLiteral("<b>2</b>"), 20000);
    QVERIFY(F->Sim->RequestCount() > 0);
    FPage->acStopScript->trigger();
    QVERIFY(!FPage->Engine->Running());
    // Stop ends the window's motor-ready wait as well as the engine.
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
    // MOVE X without a position is refused before anything is sent. The message is an Error,
    // unlike the Notice shown for a lost line or a refused write.
    FPage->mmScript->setPlainText("MOVE X");
    QTRY_VERIFY(FPage->acRunScript->isEnabled());
    FPage->acRunScript->trigger();
    QVERIFY(!FPage->Engine->Running());
    QCOMPARE(Panel(8), QStringLiteral("Stopped at line 1. '' is not a valid floating point value."));
    QTRY_COMPARE(F->Boxes.LastText(), QStringLiteral("'' is not a valid floating point value."));
    QCOMPARE(F->Boxes.Shown().size(), 1);
    QCOMPARE(F->Boxes.Shown().first().Kind, TMessageKind::Error);
    QTRY_COMPARE(States(), QStringLiteral("1011"));
}

void TestK7290ScriptPage::saveAndOpen()
{
    Open();
    QTemporaryDir dir;
    FPage->mmScript->setPlainText("HOME X\nMOVE X 10\nDELAY 3");
    // A path without an extension gets ".isf" added, and the file ends in a newline that the
    // editor text lacks.
    QVERIFY(FPage->SaveScript(dir.filePath("motions")));
    QFile saved(dir.filePath("motions.isf"));
    QVERIFY(saved.open(QIODevice::ReadOnly));
    QCOMPARE(saved.readAll(), QByteArray("HOME X\nMOVE X 10\nDELAY 3\n"));
    QVERIFY(!FPage->FScriptChanged);
    // Nothing is unsaved, so New asks nothing before clearing.
    FPage->acNewScript->trigger();
    QVERIFY(FPage->LoadScript(dir.filePath("motions.isf")));
    QCOMPARE(FPage->mmScript->toPlainText(), QStringLiteral("HOME X\nMOVE X 10\nDELAY 3"));
    // The text differs from the empty one of "New": it may be saved, but nothing is lost without saving.
    QVERIFY(FPage->FScriptData && FPage->FScriptChanged);
    QVERIFY(!FPage->HasUnsavedChanges());
}

void TestK7290ScriptPage::unreadableFileChangesNothing()
{
    Open();
    QTemporaryDir dir;
    FPage->mmScript->setPlainText("HOME Y");
    // A file that is missing and a directory that does not exist both fail. Neither touches the
    // text or the two flags.
    QVERIFY(!FPage->LoadScript(dir.filePath("missing.isf")));
    QVERIFY(F->Boxes.LastText().startsWith("Cannot open file"));
    QVERIFY(!FPage->SaveScript(dir.filePath("no/such/dir/x.isf")));
    QVERIFY2(F->Boxes.LastText().startsWith("The script was not saved. Cannot write"),
             qPrintable(F->Boxes.LastText()));
    QCOMPARE(FPage->mmScript->toPlainText(), QStringLiteral("HOME Y"));
    QVERIFY(FPage->FScriptData && FPage->FScriptChanged);
}

void TestK7290ScriptPage::closingDuringARun()
{
    Open();
    // The delay line keeps the run going long enough for the window to be closed in the middle of
    // it.
    FPage->mmScript->setPlainText("MOVE X 100\nDELAY 50");
    QTRY_VERIFY(FPage->acRunScript->isEnabled());
    FPage->acRunScript->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(FPage->Engine->InDelay(), 20000);
    FForm->close();
    // The QPointer turns null once the window object is destroyed.
    QTRY_VERIFY(!FForm);
    QVERIFY(WaitUntilIdle());
    QTest::qWait(300); // timers of the closed window would fire here
}

void TestK7290ScriptPage::lineGoneStopsTheRun_data()
{
    QTest::addColumn<bool>("unplug");
    QTest::addColumn<bool>("inDelay");
    QTest::addColumn<QString>("reason");
    QTest::newRow("Disconnect during a delay") << false << true << "Stopped at line 2. The line to ";
    QTest::newRow("unplugged during a delay") << true << true << "Stopped at line 2. The connection on ";
    QTest::newRow("Disconnect during a motor-ready wait")
        << false << false << "Stopped at line 1. The line to ";
    QTest::newRow("unplugged during a motor-ready wait")
        << true << false << "Stopped at line 1. The connection on ";
}

void TestK7290ScriptPage::lineGoneStopsTheRun()
{
    QFETCH(bool, unplug);
    QFETCH(bool, inDelay);
    QFETCH(QString, reason);
    Open();
    Listen();
    // The motors of the first line never report ready while the wait is to be caught.
    if (!inDelay)
        F->Sim->Faults.DropReads = QStringList{"u16_Status_Motor"};
    FPage->mmScript->setPlainText("MOVE VS 1\nDELAY 20\nMOVE VS 0\nMOVE VI 1\nMOVE VI 0");
    QTRY_VERIFY(FPage->acRunScript->isEnabled());
    FPage->acRunScript->trigger();
    if (inDelay) {
        QTRY_VERIFY_WITH_TIMEOUT(FPage->Engine->InDelay(), 10000);
    } else {
        QTRY_VERIFY_WITH_TIMEOUT(ScriptFrames().size() >= 2, 5000); // the write and a motor-state read
        // The dropped motor-status reads keep the engine in its ready wait.
        QVERIFY(FPage->Engine->InReadyWait());
    }
    // Cleared, so only messages caused by the cut are counted.
    F->Boxes.Clear();

    if (unplug)
        F->Sim.reset();
    else
        FForm->acDisconnect->trigger();
    QTRY_VERIFY(!APPDataModule->ComPort1->Connected());
    QVERIFY(!FPage->Engine->Running());
    QVERIFY(!FPage->Engine->InDelay() && !FForm->ReadyWait->IsWaiting());
    QCOMPARE(Panel(1), QStringLiteral("<b>STOPPED</b>"));
    QVERIFY2(Panel(8).startsWith(reason), qPrintable(Panel(8)));
    // The editor is enabled again once the run has ended.
    QVERIFY(FPage->mmScript->isEnabled());
    // Snapshot of the script frames so far. Nothing may be added after the cut or after the
    // reconnect.
    const int sent = ScriptFrames().size();
    QTest::qWait(1500); // a delay tick or a motor-state check of the old run would come here
    QVERIFY2(F->Boxes.Shown().size() <= 1, qPrintable(F->Boxes.LastText()));

    // The next Connect sends nothing of the old run; the user starts it again.
    if (unplug) {
        F->Sim = std::make_unique<TSimulatedInstrument>("K7290");
        QVERIFY(F->Sim->Start());
        APPDataModule->ComPort1->SetPort(F->Sim->PortName());
        // The new simulator needs its own connection to FFrames.
        Listen();
    }
    FForm->acConnect->trigger();
    QVERIFY(APPDataModule->ComPort1->Connected());
    QTest::qWait(2500);
    QCOMPARE(ScriptFrames().size(), sent);
    QVERIFY(!FPage->Engine->Running());
    QCOMPARE(Panel(1), QStringLiteral("<b>STOPPED</b>"));
    QVERIFY(FPage->acRunScript->isEnabled() && !FPage->acStopScript->isEnabled());
    QVERIFY(F->Boxes.Shown().size() <= 1);
}

void TestK7290ScriptPage::refusedWriteStopsTheRun()
{
    Open();
    Listen();
    F->Sim->Faults.RefuseWrites = QStringList{"K7180CmdsOwner_SyringeValve"};
    FPage->mmScript->setPlainText("MOVE VI 1\nMOVE VS 1\nMOVE VI 0");
    QTRY_VERIFY(FPage->acRunScript->isEnabled());
    FPage->acRunScript->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(!FPage->Engine->Running(), 10000);
    const QString message = "Stopped at line 2. The instrument refused the write of "
                            "K7180CmdsOwner_SyringeValve (exception 03, illegal data value).";
    QCOMPARE(F->Boxes.Shown().size(), 1);
    QCOMPARE(F->Boxes.Shown().first().Kind, TMessageKind::Notice);
    QCOMPARE(F->Boxes.LastText(), message);
    QCOMPARE(Panel(1), QStringLiteral("<b>STOPPED</b>"));
    QCOMPARE(Panel(8), message);
    QTest::qWait(1500);
    const QStringList writes = ScriptFrames().filter(":0F06");
    QCOMPARE(writes.size(), 2); // line 3 never went out
}

void TestK7290ScriptPage::failedSaveKeepsTheOldFile_data()
{
    QTest::addColumn<int>("lines");
    // Each line is "MOVE X n" with n below 700. 1000 lines come to 10780 bytes and 5000 to 54120,
    // both over the 4 KiB limit.
    QTest::newRow("written through the buffer") << 1000;
    QTest::newRow("written at once") << 5000;
}

void TestK7290ScriptPage::failedSaveKeepsTheOldFile()
{
    QFETCH(int, lines);
    Open();
    QTemporaryDir dir;
    const QString path = dir.filePath("motions.isf");
    {
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("HOME X\nHOME Y\n");
    }
    QString script;
    for (int line = 0; line < lines; ++line)
        script += QStringLiteral("MOVE X %1\n").arg(line % 700);
    FPage->mmScript->setPlainText(script);
    // The disk takes no more than 4 KiB per file, as a full disk or `ulimit -f` would.
    rlimit before{};
    QCOMPARE(getrlimit(RLIMIT_FSIZE, &before), 0);
    // The limit covers the whole process. It is lowered only around the save and restored right
    // after, so the rest of the test writes freely.
    rlimit limited = before;
    limited.rlim_cur = 4096;
    QCOMPARE(setrlimit(RLIMIT_FSIZE, &limited), 0);
    const bool saved = FPage->SaveScript(path);
    QCOMPARE(setrlimit(RLIMIT_FSIZE, &before), 0);

    QVERIFY(!saved);
    QFile old(path);
    QVERIFY(old.open(QIODevice::ReadOnly));
    QCOMPARE(old.readAll(), QByteArray("HOME X\nHOME Y\n"));
    // The save left no temporary or partial file beside the old one.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"motions.isf"}); // no partial file left
    const QString text = F->Boxes.LastText();
    QVERIFY2(text.startsWith("The script was not saved. Cannot write") && text.contains("File too large") &&
                 text.endsWith("An earlier file of that name is as it was."),
             qPrintable(text));
    QVERIFY(FPage->FScriptChanged && FPage->HasUnsavedChanges());
    // The same path and text, with the limit gone.
    QVERIFY(FPage->SaveScript(path)); // the limit gone, the same save goes through
    QFile now(path);
    QVERIFY(now.open(QIODevice::ReadOnly));
    // The script already ends in a newline, so the file holds its UTF-8 bytes as they are.
    QCOMPARE(now.readAll(), script.toUtf8());
}

void TestK7290ScriptPage::saveFollowsTheText()
{
    Open();
    QTemporaryDir dir;
    FPage->mmScript->setPlainText("HOME X");
    QTRY_VERIFY(FPage->acSaveScript->isEnabled());
    QVERIFY(FPage->SaveScript(dir.filePath("a.isf")));
    QTRY_VERIFY(!FPage->acSaveScript->isEnabled());
    FPage->mmScript->appendPlainText("HOME Y");
    QTRY_VERIFY(FPage->acSaveScript->isEnabled());
    FPage->mmScript->setPlainText("HOME X"); // back to what was saved
    QTRY_VERIFY(!FPage->acSaveScript->isEnabled());
    QVERIFY(!FPage->HasUnsavedChanges());
    // Opened: differs from what was saved last, so it may be saved; nothing is lost without it.
    QFile other(dir.filePath("b.isf"));
    QVERIFY(other.open(QIODevice::WriteOnly));
    other.write("DELAY 3\n");
    other.close();
    // A loaded file differs from what was saved last, which enables Save, but it counts as nothing
    // unsaved.
    QVERIFY(FPage->LoadScript(other.fileName()));
    QTRY_VERIFY(FPage->acSaveScript->isEnabled());
    QVERIFY(!FPage->HasUnsavedChanges());
    F->Boxes.Clear();
    // With nothing unsaved, New asks no question and empties the editor.
    FPage->acNewScript->trigger();
    QVERIFY(F->Boxes.Shown().isEmpty());
    QVERIFY(FPage->mmScript->toPlainText().isEmpty());
}

void TestK7290ScriptPage::askBeforeDiscarding_data()
{
    QTest::addColumn<QString>("action"); // New, Open, drop
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("replaced");
    // Three actions times three answers. Only Cancel leaves the typed text in place.
    for (const char* action : {"New", "Open", "drop"}) {
        QTest::addRow("%s, Save", action) << action << int(TSaveAnswer::Save) << true;
        QTest::addRow("%s, Discard", action) << action << int(TSaveAnswer::Discard) << true;
        QTest::addRow("%s, Cancel", action) << action << int(TSaveAnswer::Cancel) << false;
    }
}

void TestK7290ScriptPage::askBeforeDiscarding()
{
    QFETCH(QString, action);
    QFETCH(int, answer);
    QFETCH(bool, replaced);
    Open();
    QTemporaryDir dir;
    const QString other = dir.filePath("other.isf");
    {
        QFile file(other);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("DELAY 3\n");
    }
    const QString typed = "HOME X\nMOVE X 10";
    FPage->mmScript->setPlainText(typed);
    QVERIFY(FPage->HasUnsavedChanges());
    F->Boxes.Clear();
    // The stored int is cast back to the answer that the fixture gives to the page's question.
    F->Boxes.QueueSaveAnswer(TSaveAnswer(answer));

    if (action == "New") {
        FPage->acNewScript->trigger();
    } else if (action == "Open") {
        FPage->acOpenScript->trigger();
    } else {
        QMimeData mime;
        mime.setUrls({QUrl::fromLocalFile(other)});
        // As a file manager drops it: the drag enters, then the file is dropped.
        QDragEnterEvent enter(QPoint(20, 20), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(FPage->mmScript->viewport(), &enter);
        // The drop is sent only if the editor accepted the drag.
        QVERIFY(enter.isAccepted());
        QDropEvent drop(QPointF(20, 20), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(FPage->mmScript->viewport(), &drop);
        QVERIFY(drop.isAccepted());
    }
    QCOMPARE(F->Boxes.Shown().size(), 1);
    QCOMPARE(F->Boxes.Shown().first().Kind, TMessageKind::Question);
    QCOMPARE(F->Boxes.Shown().first().Text,
             QStringLiteral("The script has changes that were not saved. Save them first?"));
    // The queued answer was used, so no question is left waiting.
    QCOMPARE(F->Boxes.UnansweredQuestions(), 0);
    const QString saved = dir.filePath("saved.isf");
    if (TSaveAnswer(answer) == TSaveAnswer::Save) {
        // Nothing is replaced before the save has gone through.
        QCOMPARE(FPage->mmScript->toPlainText(), typed);
        QTRY_VERIFY(FPage->findChild<QFileDialog*>("SaveScriptDlg"));
        QVERIFY(Choose("SaveScriptDlg", saved));
        QFile file(saved);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("HOME X\nMOVE X 10\n"));
    } else {
        QVERIFY(!QFile::exists(saved));
    }
    // The open dialog appears only for Open, and only when the answer was not Cancel.
    if (action == "Open" && replaced) {
        QTRY_VERIFY(FPage->findChild<QFileDialog*>("OpenScriptDlg"));
        QVERIFY(Choose("OpenScriptDlg", other));
    } else {
        QVERIFY(!FPage->findChild<QFileDialog*>("OpenScriptDlg"));
    }

    // Cancel keeps the typed text and New leaves it empty. Open and drop show the other file's
    // text without its last newline, as in saveAndOpen.
    const QString expected = !replaced ? typed : action == "New" ? QString() : QStringLiteral("DELAY 3");
    QTRY_COMPARE(FPage->mmScript->toPlainText(), expected);
    // Still one message: the save after "Save" brings no second question.
    QCOMPARE(F->Boxes.Shown().size(), 1);
    QCOMPARE(FPage->HasUnsavedChanges(), !replaced);
}

QTEST_MAIN(TestK7290ScriptPage)
#include "tst_K7290ScriptPage.moc"
