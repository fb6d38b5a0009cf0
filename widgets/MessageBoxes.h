// Every message box and yes/no question of the GUI goes through here (stand-in for the VCL's message boxes).
// Tests install a TMessageBoxRecorder: boxes are then recorded instead of shown, and questions take
// the answers the test queued, so no modal dialog ever blocks a test.
#pragma once

#include <QList>
#include <QString>

#include <functional>
#include <optional>

class QMessageBox;
class QWidget;

enum class TMessageKind
{
    Error,
    Information,
    Warning,
    Question,
    Notice // does not block: shown and left to the user
};

// The answers to a question before something unsaved is discarded.
enum class TSaveAnswer
{
    Save,
    Discard,
    Cancel
};

namespace MessageBoxes {

// Makes `box` at least as wide as its title needs.
void FitWidthToTitle(QMessageBox& box);

// A modal box parented to `parent`, titled `title` or, when that is empty, with the application's name.
void Error(QWidget* parent, const QString& text, const QString& title = {});
void Information(QWidget* parent, const QString& text, const QString& title = {});
void Warning(QWidget* parent, const QString& text, const QString& title = {});

// A box that does not block the program: it is shown and the caller goes on. While one is open over
// `parent`, the next notice there replaces its text instead of stacking a second box.
void Notice(QWidget* parent, const QString& text, const QString& title = {});

// Buttons Yes and No, No being the default and the Escape answer. True for Yes.
// `icon` is Question or, for a question that warns (a reset that overwrites data), Warning.
bool AskYesNo(QWidget* parent, const QString& text, TMessageKind icon = TMessageKind::Question,
              const QString& title = {});

// Buttons Save, Discard and Cancel, for changes that would be lost; Save is the default, Cancel the Escape
// answer (and closing the box). It does not block: `answered` runs once the user has chosen, unless
// `parent` is gone by then.
void AskSaveDiscardCancel(QWidget* parent, const QString& text, std::function<void(TSaveAnswer)> answered,
                          const QString& title = {});

} // namespace MessageBoxes

struct TShownMessage
{
    TMessageKind Kind; // Question for every AskYesNo and AskSaveDiscardCancel, whatever its icon
    QString Title;     // as given, empty for the default
    QString Text;
    bool Answer; // for questions: the answer given (Save for AskSaveDiscardCancel); false for the other boxes
    std::optional<TSaveAnswer> SaveAnswer; // for AskSaveDiscardCancel: the answer given
};

// Test hook. While one exists, no box is shown. Only one may exist at a time.
class TMessageBoxRecorder
{
public:
    TMessageBoxRecorder();
    ~TMessageBoxRecorder();
    TMessageBoxRecorder(const TMessageBoxRecorder&) = delete;
    TMessageBoxRecorder& operator=(const TMessageBoxRecorder&) = delete;

    // The answers for the next questions, in order. A question with no answer queued is answered No
    // and counted in UnansweredQuestions().
    void QueueAnswer(bool yes) { FAnswers.append(yes); }
    // The answers for the next Save / Discard / Cancel questions, in order; without one: Cancel, counted
    // in UnansweredQuestions(). They are given at once, before AskSaveDiscardCancel returns.
    void QueueSaveAnswer(TSaveAnswer answer) { FSaveAnswers.append(answer); }

    const QList<TShownMessage>& Shown() const { return FShown; }
    QString LastText() const { return FShown.isEmpty() ? QString() : FShown.last().Text; }
    int UnansweredQuestions() const { return FUnanswered; }
    void Clear();

    // Called by MessageBoxes instead of showing a box; returns the answer.
    bool Record(TMessageKind kind, const QString& title, const QString& text);
    TSaveAnswer RecordSaveQuestion(const QString& title, const QString& text);

private:
    QList<TShownMessage> FShown;
    QList<bool> FAnswers;
    QList<TSaveAnswer> FSaveAnswers;
    int FUnanswered = 0;
};
