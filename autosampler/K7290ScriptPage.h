// The autosampler's "Instrument Scripting" page: the script editor, its toolbar, the script status bar and
// the help panel. The run itself is the headless script engine; this page feeds it the editor's lines,
// queues its writes through the panel and shows its progress.
#pragma once

#include "autosampler/core/ScriptEngine.h"

#include <QPointer>
#include <QWidget>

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

    // The editor holds a script that may be run / its text changed since "New" or the last save.
    bool FScriptData = false;
    bool FScriptChanged = false;

    void acNewScriptExecute();
    void acOpenScriptExecute();
    void acSaveScriptExecute();
    void acRunScriptExecute();
    void acStopScriptExecute();
    void Button1Click();

    // Reads a script file into the editor; false (after an error box, the editor unchanged) when it cannot.
    bool LoadScript(const QString& path);
    // Writes the editor's lines; a name without an extension gets ".isf".
    bool SaveScript(const QString& path);

private:
    bool HasUser() const;
    void mmScriptChange();
    void RunningChanged(bool running);

    QPointer<TK7290Frm> FFrame;
    bool FLoading = false;
};
