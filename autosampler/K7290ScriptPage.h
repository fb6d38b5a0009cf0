// The autosampler's "Instrument Scripting" page: the script editor, its toolbar, the script status bar and
// the help panel. The run itself is the headless script engine; this page feeds it the editor's lines,
// queues its writes through the panel and shows its progress. A run ends with the line: the status bar
// says why, and nothing of it goes on after the next Connect.
//
// Script files are written whole or not at all; "New", "Open..." and a dropped file ask before changes
// that are in no file are discarded.
#pragma once

#include "autosampler/core/ScriptEngine.h"
#include "journal/JournalRecording.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class QAction;
class QCheckBox;
class QPushButton;
class QTextBrowser;
class QToolBar;
class TK7290Frm;
class THtmlStatusBar;
class TScriptEditor;

class TK7290ScriptPage : public QWidget
{
    Q_OBJECT
public:
    static const QString FileFilter;

    TK7290ScriptPage(TK7290Frm* frame, QWidget* parent = nullptr);

    TScriptEngine* const Engine;
    TScriptEditor* mmScript;
    QToolBar* ScriptToolbar;
    QAction* acNewScript;
    QAction* acOpenScript;
    QAction* acSaveScript;
    QAction* acPrintScript;
    QAction* acRunScript;
    QAction* acStopScript;
    QCheckBox* cbRepeatScript;
    THtmlStatusBar* ScriptStatusBar;
    QTextBrowser* HelpText;
    QPushButton* Button1; // "Reset Cycle Counter"

    // The editor holds a script that may be run / its text differs from what it was at "New" or the last
    // save.
    bool FScriptData = false;
    bool FScriptChanged = false;
    // Whether the editor holds changes that are in no file: its text differs from what "New", "Open..."
    // or the last save left in it.
    bool HasUnsavedChanges() const;

    void acNewScriptExecute();
    void acOpenScriptExecute();
    void acSaveScriptExecute();
    void acRunScriptExecute();
    void acStopScriptExecute();
    void Button1Click();

    // Reads a script file into the editor; false (after an error box, the editor unchanged) when it cannot.
    bool LoadScript(const QString& path);
    // Writes the editor's lines; a name without an extension gets ".isf". The file is replaced only once
    // the whole script is written: on failure (after an error box saying why) an earlier file of that
    // name is as it was.
    bool SaveScript(const QString& path);
    // A file dropped on the editor: opened like "Open...".
    void ScriptDropped(const QString& path);

private:
    bool HasUser() const;
    void mmScriptChange();
    void RunningChanged(bool running);
    void ScriptFailed(int index, TScriptStop why, const QString& reason);
    // Runs `proceed` at once when nothing unsaved would be lost; otherwise after the user chose to save
    // (and the save succeeded) or to discard.
    void AskBeforeDiscarding(const std::function<void()>& proceed);
    void ShowOpenDialog();
    // The save dialog; `saved` runs after a successful save.
    void ShowSaveDialog(const std::function<void()>& saved = {});
    // The editor now holds what "New", "Open..." or a save left in it.
    void SetBaseline(bool saved);

    QPointer<TK7290Frm> FFrame;
    bool FLoading = false;
    QString FSavedText;  // at "New" or the last save
    QString FStoredText; // at "New", "Open..." or the last save
    QString FScriptPath; // the file last opened or saved; empty after "New"
    // The run started from this page, for its journal entry.
    TJournalOrigin FRunOrigin;
    bool FRunJournalled = false;
};
