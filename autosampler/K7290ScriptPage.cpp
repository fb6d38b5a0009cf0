/*
 * Builds and drives the Instrument Scripting tab: a script editor with New, Open, Save, Run and
 * Stop, a help panel, a Reset Cycle Counter button and a status bar whose panels the script engine
 * writes. The engine plans register transactions through the frame's ModBus and sends them through
 * the frame. It reports line starts, failures and finishes back to the page, which marks lines,
 * shows messages and writes one journal entry per run. FStoredText (last load or save) drives the
 * discard question, and FSavedText (last save) drives FScriptChanged and so Save. FScriptData
 * gates Run, and FLoading keeps text set by code from counting as an edit.
 */
#include "autosampler/K7290ScriptPage.h"

#include "autosampler/K7290Frm.h"
#include "autosampler/ScriptEditor.h"
#include "autosampler/core/ScriptJournal.h"
#include "comm/APPDataModule.h"
#include "util/SaveFile.h"
#include "widgets/ActionUpdater.h"
#include "widgets/HtmlStatusBar.h"
#include "widgets/MessageBoxes.h"

#include <QAction>
#include <QBoxLayout>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QPushButton>
#include <QTextBrowser>
#include <QTimer>
#include <QToolBar>

// Both file dialogs offer these filters and default to the isf suffix.
const QString TK7290ScriptPage::FileFilter =
    QStringLiteral("Instrument Script File (*.isf);;Test File (*.txt);;All Files (*.*)");

namespace {

// Builds the help panel's HTML: fixed text on commands and parameters, then one bold code and name
// per motor, then the position rules.
QString HelpHtml()
{
    QString html = QStringLiteral(
        "<p><b><u>Script Commands:</u></b></p>"
        "<p>All  command and parameters are separated by a [SPACE] character.</p>"
        "<p><b>HOME [M]</b><br>Move axis [M] to Home position</p>"
        "<p><b>MOVE [M] [POS]</b><br>Move axis [M] to position [POS]</p>"
        "<p><b>DELAY [TIME] </b><br>Delay execution by [TIME] in 100 ms steps (e.g. 3 = 300 ms)</p>"
        "<p><b><u>Command Parameters:</u></b></p>"
        "<p><b>[M]</b><br>Motor/Axis specifier; possible values are: "
        "<b>X</b>, <b>Y</b>, <b>S</b>, <b>NI</b>, <b>NA</b>, <b>VS</b>, <b>VI</b></p><p>");
    const char* const motors[][2] = {
        {"X", "X-Axis"},      {"Y", "Y-Axis"},         {"S", "Syringe"},         {"NI", "Injection Needle"},
        {"NA", "Air Needle"}, {"VS", "Syringe Valve"}, {"VI", "Injection Valve"}};
    for (const auto& motor : motors)
        html += QStringLiteral("<b>%1</b> %2<br>").arg(QLatin1String(motor[0]), QLatin1String(motor[1]));
    html += QStringLiteral("</p><p><b>[POS]</b><br>Motor/Axis position in mm (0.1 mm resolution); all valves "
                           "(VI, VS) have position 0 or 1</p>");
    return html;
}

QAction* NewAction(QWidget* owner, const QString& caption, const char* name)
{
    auto* action = new QAction(caption, owner);
    action->setObjectName(QLatin1String(name));
    // A tool button would drop the "..." of "Open..." and "Print...".
    action->setIconText(caption);
    return action;
}

} // namespace

// The engine gets two callbacks and the frame's ReadyWait, so a frame must be given when the page
// is built. Both callbacks read FFrame when called: with no frame, planning returns a transaction
// with no item and a message, and sending drops the item.
TK7290ScriptPage::TK7290ScriptPage(TK7290Frm* frame, QWidget* parent)
    : QWidget(parent),
      Engine(new TScriptEngine(
          [this](const TPlannedTransaction& planned) {
              if (!FFrame)
                  return TRegisterTransaction{nullptr, QStringLiteral("The window is closed.")};
              return MakeRegisterTransaction(*FFrame->ModBus, planned.Access, planned.Field, planned.Data);
          },
          [this](const TComQueueItemPtr& item) {
              if (FFrame)
                  FFrame->SendItem(item);
          },
          frame->ReadyWait, this)),
      FFrame(frame)
{
    setObjectName(QStringLiteral("ScriptingPage"));
    auto* group = new QGroupBox(QStringLiteral("Instrument Script"), this);
    group->setObjectName(QStringLiteral("ScriptGroup"));

    acNewScript = NewAction(this, QStringLiteral("New"), "acNewScript");
    acOpenScript = NewAction(this, QStringLiteral("Open..."), "acOpenScript");
    acSaveScript = NewAction(this, QStringLiteral("Save"), "acSaveScript");
    acPrintScript = NewAction(this, QStringLiteral("Print..."), "acPrintScript");
    acRunScript = NewAction(this, QStringLiteral("Run"), "acRunScript");
    acStopScript = NewAction(this, QStringLiteral("Stop"), "acStopScript");
    ScriptToolbar = new QToolBar(QStringLiteral("Instrument Script"), group);
    ScriptToolbar->setObjectName(QStringLiteral("ScriptToolbar"));
    ScriptToolbar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    ScriptToolbar->addActions({acNewScript, acOpenScript, acSaveScript, acPrintScript});
    ScriptToolbar->addSeparator();
    ScriptToolbar->addActions({acRunScript, acStopScript});
    cbRepeatScript = new QCheckBox(QStringLiteral("Repeat Script"), group);
    cbRepeatScript->setObjectName(QStringLiteral("cbRepeatScript"));
    ScriptToolbar->addWidget(cbRepeatScript);

    mmScript = new TScriptEditor(group);
    mmScript->setObjectName(QStringLiteral("mmScript"));
    mmScript->setAccessibleName(QStringLiteral("Instrument Script"));

    ScriptStatusBar = new THtmlStatusBar(group);
    ScriptStatusBar->setObjectName(QStringLiteral("ScriptStatusBar"));
    ScriptStatusBar->setSizeGripEnabled(false);
    // One panel per engine status slot, seeded with the engine's text and width; only the state
    // caption and line panels align right.
    for (int panel = 0; panel < TScriptEngine::StatusPanelCount; ++panel) {
        const bool right = panel == TScriptEngine::spStateCaption || panel == TScriptEngine::spLine;
        ScriptStatusBar->AddPanel({Engine->StatusText(panel), TScriptEngine::StatusWidth(panel),
                                   right ? Qt::AlignRight : Qt::AlignLeft});
    }

    auto* groupLayout = new QVBoxLayout(group);
    groupLayout->addWidget(ScriptToolbar);
    groupLayout->addWidget(mmScript, 1);
    groupLayout->addWidget(ScriptStatusBar);

    auto* help = new QWidget(this);
    help->setObjectName(QStringLiteral("HelpPanel"));
    HelpText = new QTextBrowser(help);
    HelpText->setObjectName(QStringLiteral("HelpText"));
    HelpText->setAccessibleName(QStringLiteral("Script Commands"));
    HelpText->setHtml(HelpHtml());
    Button1 = new QPushButton(QStringLiteral("Reset Cycle Counter"), help);
    Button1->setObjectName(QStringLiteral("Button1"));
    auto* helpLayout = new QVBoxLayout(help);
    helpLayout->setContentsMargins(0, 0, 0, 0);
    helpLayout->addWidget(HelpText, 1);
    helpLayout->addWidget(Button1);

    auto* layout = new QHBoxLayout(this);
    layout->addWidget(group, 3);
    layout->addWidget(help, 1);

    connect(acNewScript, &QAction::triggered, this, &TK7290ScriptPage::acNewScriptExecute);
    connect(acOpenScript, &QAction::triggered, this, &TK7290ScriptPage::acOpenScriptExecute);
    connect(acSaveScript, &QAction::triggered, this, &TK7290ScriptPage::acSaveScriptExecute);
    connect(acRunScript, &QAction::triggered, this, &TK7290ScriptPage::acRunScriptExecute);
    connect(acStopScript, &QAction::triggered, this, &TK7290ScriptPage::acStopScriptExecute);
    connect(Button1, &QPushButton::clicked, this, &TK7290ScriptPage::Button1Click);
    // Toggling the box during a run changes the engine's Repeat at once; Run sets it again from
    // the box.
    connect(cbRepeatScript, &QCheckBox::toggled, this, [this](bool checked) { Engine->Repeat = checked; });
    connect(mmScript, &QPlainTextEdit::textChanged, this, &TK7290ScriptPage::mmScriptChange);
    connect(mmScript, &TScriptEditor::FileDropped, this, &TK7290ScriptPage::ScriptDropped);
    connect(Engine, &TScriptEngine::StatusChanged, ScriptStatusBar, &THtmlStatusBar::SetPanelText);
    connect(Engine, &TScriptEngine::RunningChanged, this, &TK7290ScriptPage::RunningChanged);
    connect(
        Engine, &TScriptEngine::LineStarted, this,
        [this](int index, const TScriptCommand&, const TCommandPlan&) { mmScript->SetActiveLine(index); });
    // During a run the log shows only the current line's traffic.
    connect(Engine, &TScriptEngine::LineEnded, this, [this] {
        if (FFrame)
            FFrame->btnClearCOMLogClick();
    });
    connect(Engine, &TScriptEngine::Failed, this, &TK7290ScriptPage::ScriptFailed);
    // The whole run is one entry of the service journal.
    connect(Engine, &TScriptEngine::Finished, this, [this] {
        // FRunJournalled is set only when a run starts and cleared here, so a Finished with no new
        // run writes nothing more.
        if (!FRunJournalled)
            return;
        FRunJournalled = false;
        JournalScriptRun(JournalRunOf(*Engine, FScriptPath), FRunOrigin);
    });
    // Disconnect, an unplugged adapter or a failed reopen end a run at once.
    Engine->WatchLine(APPDataModule);

    // Each predicate decides whether its action or button is enabled when ActionUpdater updates.
    ActionUpdater::Register(
        acNewScript, [this] { return HasUser(); }, this);
    ActionUpdater::Register(
        acOpenScript, [this] { return HasUser(); }, this);
    ActionUpdater::Register(
        acSaveScript, [this] { return HasUser() && FScriptChanged; }, this);
    // Printing a script is not offered.
    ActionUpdater::Register(
        acPrintScript, [] { return false; }, this);
    // A run on a closed line could only be refused line by line.
    ActionUpdater::Register(
        acRunScript, [this] { return HasUser() && FFrame->PortOpen() && !Engine->Running() && FScriptData; },
        this);
    ActionUpdater::Register(
        acStopScript, [this] { return HasUser() && Engine->Running(); }, this);
    ActionUpdater::Register(
        Button1, [this] { return HasUser(); }, this);
}

bool TK7290ScriptPage::HasUser() const
{
    // Nothing of the page acts without a user, like the rest of the panel.
    return FFrame && FFrame->UserState() != usNone;
}

bool TK7290ScriptPage::HasUnsavedChanges() const
{
    return mmScript->toPlainText() != FStoredText;
}

// Takes the editor text as the stored text used by discard prompts; a save also makes it the saved
// text, so Save turns off. A load passes false: after New the saved text is empty, so opening a
// file with any text leaves Save enabled while New and Open no longer ask.
void TK7290ScriptPage::SetBaseline(bool saved)
{
    FStoredText = mmScript->toPlainText();
    if (saved)
        FSavedText = FStoredText;
    FScriptChanged = mmScript->toPlainText() != FSavedText;
    ActionUpdater::RequestUpdate();
}

// Text set by New or a load arrives with FLoading set and is ignored; any other change marks the
// editor as holding a script and compares it with the saved text.
void TK7290ScriptPage::mmScriptChange()
{
    if (FLoading)
        return;
    FScriptData = true;
    FScriptChanged = mmScript->toPlainText() != FSavedText;
    ActionUpdater::RequestUpdate();
}

// Runs proceed at once when the text matches the last load or save. Otherwise it asks without
// blocking: Discard proceeds, Save proceeds only after a successful save, and any other answer
// drops the action. self guards against the page being deleted while the box is open.
void TK7290ScriptPage::AskBeforeDiscarding(const std::function<void()>& proceed)
{
    if (!HasUnsavedChanges()) {
        proceed();
        return;
    }
    const QPointer<TK7290ScriptPage> self(this);
    MessageBoxes::AskSaveDiscardCancel(
        this, QStringLiteral("The script has changes that were not saved. Save them first?"),
        [self, proceed](TSaveAnswer answer) {
            if (!self)
                return;
            if (answer == TSaveAnswer::Discard)
                proceed();
            else if (answer == TSaveAnswer::Save)
                self->ShowSaveDialog(proceed);
        });
}

void TK7290ScriptPage::acNewScriptExecute()
{
    if (Engine->Running() || !HasUser())
        return;
    // The conditions are checked again because a run may start or the user state change while the
    // question is open.
    AskBeforeDiscarding([this] {
        if (Engine->Running() || !HasUser())
            return;
        Engine->ResetCycle();
        FLoading = true;
        mmScript->clear();
        FLoading = false;
        FScriptData = false;
        FScriptPath.clear();
        SetBaseline(true);
    });
}

void TK7290ScriptPage::acOpenScriptExecute()
{
    if (Engine->Running() || !HasUser())
        return;
    AskBeforeDiscarding([this] { ShowOpenDialog(); });
}

// The dialog opens without blocking and deletes itself on close; the chosen file loads only if no
// run has started meanwhile.
void TK7290ScriptPage::ShowOpenDialog()
{
    if (Engine->Running() || !HasUser())
        return;
    auto* dialog = new QFileDialog(this, QStringLiteral("Open Instrument Script"), QString(), FileFilter);
    dialog->setObjectName(QStringLiteral("OpenScriptDlg"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setDefaultSuffix(QStringLiteral("isf"));
    const QPointer<TK7290ScriptPage> self(this);
    connect(dialog, &QFileDialog::fileSelected, this, [self](const QString& path) {
        if (self && !self->Engine->Running())
            self->LoadScript(path);
    });
    dialog->open();
}

void TK7290ScriptPage::ScriptDropped(const QString& path)
{
    if (Engine->Running() || !HasUser())
        return;
    AskBeforeDiscarding([this, path] {
        if (!Engine->Running() && HasUser())
            LoadScript(path);
    });
}

void TK7290ScriptPage::acSaveScriptExecute()
{
    if (!HasUser())
        return;
    ShowSaveDialog();
}

// A run does not block saving; saved is called only after the file has been written.
void TK7290ScriptPage::ShowSaveDialog(const std::function<void()>& saved)
{
    auto* dialog = new QFileDialog(this, QStringLiteral("Save Instrument Script"), QString(), FileFilter);

    dialog->setObjectName(QStringLiteral("SaveScriptDlg"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setDefaultSuffix(QStringLiteral("isf"));
    const QPointer<TK7290ScriptPage> self(this);
    connect(dialog, &QFileDialog::fileSelected, this, [self, saved](const QString& path) {
        if (self && self->SaveScript(path) && saved)
            saved();
    });
    dialog->open();
}

// Reads the whole file as UTF-8, passes it through SplitScriptLines and shows the lines joined by
// newlines. An open or read failure shows the error and leaves editor and path as they were. A
// load resets the engine's cycle and sets the stored text, not the saved one.
bool TK7290ScriptPage::LoadScript(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        MessageBoxes::Error(this, QStringLiteral("Cannot open file \"%1\". %2")
                                      .arg(QDir::toNativeSeparators(path), file.errorString()));
        return false;
    }
    const QByteArray data = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        MessageBoxes::Error(this, QStringLiteral("Cannot read file \"%1\". %2")
                                      .arg(QDir::toNativeSeparators(path), file.errorString()));
        return false;
    }
    FLoading = true;
    mmScript->setPlainText(SplitScriptLines(QString::fromUtf8(data)).join(QLatin1Char('\n')));
    FLoading = false;
    FScriptData = true;
    FScriptPath = path;
    Engine->ResetCycle();
    SetBaseline(false);
    return true;
}

// Adds .isf only to a name without a suffix: "run" becomes "run.isf", while "run.txt" stays. Each
// line from SplitScriptLines is written with a newline after it, the last one included. On failure
// the path and baselines stay as they were.
bool TK7290ScriptPage::SaveScript(const QString& path)
{
    QString target = path;
    if (QFileInfo(target).suffix().isEmpty())
        target += QStringLiteral(".isf");
    QString text;
    for (const QString& line : SplitScriptLines(mmScript->toPlainText()))
        text += line + QLatin1Char('\n');
    QString error;
    if (!SaveFileAtomically(QDir::toNativeSeparators(target), text.toUtf8(), &error)) {
        MessageBoxes::Error(this, QStringLiteral("The script was not saved. %1. An earlier file of that name "
                                                 "is as it was.")
                                      .arg(error));
        return false;
    }
    FScriptPath = target;
    SetBaseline(true);
    return true;
}

// Starts a run on the current editor lines, with the Repeat box's state and the journal origin
// taken at the start; the Finished handler later writes one journal entry for it.
void TK7290ScriptPage::acRunScriptExecute()
{
    if (Engine->Running() || !FScriptData || !HasUser() || !FFrame->PortOpen())
        return;
    Engine->Repeat = cbRepeatScript->isChecked();
    // Who ran it on which instrument, as it was when the run began.
    FRunOrigin = FFrame->JournalWriter(QString()).Origin;
    FRunJournalled = true;
    Engine->Run(SplitScriptLines(mmScript->toPlainText()));
}

void TK7290ScriptPage::acStopScriptExecute()
{
    Engine->Stop();
}

// Resets the engine's cycle count; only a user is needed, so it also works during a run.
void TK7290ScriptPage::Button1Click()
{
    if (!HasUser())
        return;
    Engine->ResetCycle();
}

// Tells why a run stopped: a bad line shows its reason in a deferred error box, a refused write,
// no answer and the wait limit show the engine's stop message, and a closed line shows nothing
// here.
void TK7290ScriptPage::ScriptFailed(int /*index*/, TScriptStop why, const QString& reason)
{
    switch (why) {
    case TScriptStop::BadLine: {
        // A typing error, told as the toolkit's conversion error; the status bar names the line. The box
        // waits for its own event: the line may have been reached from inside the data module's report.
        const QPointer<TK7290ScriptPage> self(this);
        QTimer::singleShot(0, this, [self, reason] {
            if (self)
                MessageBoxes::Error(self, reason);
        });
        break;
    }
    case TScriptStop::WriteRefused:
    case TScriptStop::NoAnswer:
    case TScriptStop::WaitLimit:
        MessageBoxes::Notice(this, Engine->StopMessage());
        break;
    case TScriptStop::LineClosed:
        // The status bar says it; the line itself tells once what it left unsent.
        break;
    }
}

// The editor is locked during a run, and its marked line is cleared when the run ends; the action
// states are refreshed so Run and Stop follow the new state.
void TK7290ScriptPage::RunningChanged(bool running)
{
    mmScript->setEnabled(!running);
    if (!running)
        mmScript->SetActiveLine(-1);
    ActionUpdater::UpdateNow();
}
