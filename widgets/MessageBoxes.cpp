/*
 * Sends every message box and question through one place. While a TMessageBoxRecorder exists, its
 * constructor has set the file-level Recorder pointer, so each call is logged to it and questions
 * take queued answers. Otherwise a QMessageBox is built with an icon from the message kind and a
 * title that falls back to the application's display name, and it is widened to fit that title.
 * Error, Information, Warning and AskYesNo block in exec. Notice reuses one non-modal box per
 * parent, and AskSaveDiscardCancel opens a window-modal box and reports the choice through a
 * callback.
 */
#include "widgets/MessageBoxes.h"

#include <QFontMetrics>
#include <QGridLayout>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPointer>

namespace {

// The single recorder: set by its constructor and cleared by its destructor. While it is non-null,
// no box is shown.
TMessageBoxRecorder* Recorder = nullptr;

// Notice shares the Warning icon. Question, and any value outside the enum, reaches the final
// return and gets the Question icon.
QMessageBox::Icon IconOf(TMessageKind kind)
{
    switch (kind) {
    case TMessageKind::Error:
        return QMessageBox::Critical;
    case TMessageKind::Information:
        return QMessageBox::Information;
    case TMessageKind::Warning:
    case TMessageKind::Notice:
        return QMessageBox::Warning;
    case TMessageKind::Question:
        break;
    }
    return QMessageBox::Question;
}

QString TitleOr(const QString& title)
{
    return title.isEmpty() ? QGuiApplication::applicationDisplayName() : title;
}

void Show(QWidget* parent, TMessageKind kind, const QString& text, const QString& title)
{
    // The recorder gets the title as passed, possibly empty, because TitleOr is applied only on
    // the path that shows a box.
    if (Recorder) {
        Recorder->Record(kind, title, text);
        return;
    }
    QMessageBox box(IconOf(kind), TitleOr(title), text, QMessageBox::Ok, parent);
    MessageBoxes::FitWidthToTitle(box);
    box.exec();
}

} // namespace

namespace MessageBoxes {

// Adds a spacer row under everything in the box's grid layout, spanning all columns, with a
// minimum width of the title's advance in the application font plus 120. For example, a title 200
// px wide gives a 320 px spacer. Nothing is added when the layout is not a QGridLayout. Each call
// adds another row.
void FitWidthToTitle(QMessageBox& box)
{
    // A message box sizes itself to its text; a short text under a long title would have the window
    // manager cut the title. Room for the title plus the frame's buttons.
    constexpr int FrameButtons = 120;
    const int width =
        QFontMetrics(QGuiApplication::font()).horizontalAdvance(box.windowTitle()) + FrameButtons;
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout()))
        grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Fixed), grid->rowCount(),
                      0, 1, grid->columnCount());
}

void Error(QWidget* parent, const QString& text, const QString& title)
{
    Show(parent, TMessageKind::Error, text, title);
}

void Information(QWidget* parent, const QString& text, const QString& title)
{
    Show(parent, TMessageKind::Information, text, title);
}

void Warning(QWidget* parent, const QString& text, const QString& title)
{
    Show(parent, TMessageKind::Warning, text, title);
}

void Notice(QWidget* parent, const QString& text, const QString& title)
{
    if (Recorder) {
        Recorder->Record(TMessageKind::Notice, title, text);
        return;
    }
    // Tracks only the last notice shown, whatever its parent. It goes null once that box closes
    // and deletes itself (WA_DeleteOnClose). A notice for another parent opens a new box, and the
    // earlier one stays open but is no longer tracked.
    static QPointer<QMessageBox> open;
    if (open && open->parentWidget() == parent) {
        // A reused box keeps its old title; only the text changes.
        open->setText(text);
        open->raise();
        return;
    }
    auto* box = new QMessageBox(QMessageBox::Warning, TitleOr(title), text, QMessageBox::Ok, parent);
    box->setObjectName(QStringLiteral("NoticeBox"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::NonModal);
    FitWidthToTitle(*box);
    box->show();
    open = box;
}

bool AskYesNo(QWidget* parent, const QString& text, TMessageKind icon, const QString& title)
{
    // The recorder answers from its queue of booleans, or false when that queue is empty.
    if (Recorder)
        return Recorder->Record(TMessageKind::Question, title, text);
    QMessageBox box(IconOf(icon), TitleOr(title), text, QMessageBox::Yes | QMessageBox::No, parent);
    FitWidthToTitle(box);
    // Default and Escape are both No, so Enter, Escape and closing the box all answer No.
    box.setDefaultButton(QMessageBox::No);
    box.setEscapeButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

void AskSaveDiscardCancel(QWidget* parent, const QString& text, std::function<void(TSaveAnswer)> answered,
                          const QString& title)
{
    if (Recorder) {
        const TSaveAnswer answer = Recorder->RecordSaveQuestion(title, text);
        if (answered)
            answered(answer);
        return;
    }
    auto* box = new QMessageBox(QMessageBox::Warning, TitleOr(title), text,
                                QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, parent);
    box->setObjectName(QStringLiteral("SaveQuestionBox"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setDefaultButton(QMessageBox::Save);
    box->setEscapeButton(QMessageBox::Cancel);
    FitWidthToTitle(*box);
    // The QPointer goes null if the parent is destroyed before the user chooses. hasOwner tells
    // apart "no parent given" from "parent gone", since both leave owner null.
    const QPointer<QWidget> owner(parent);
    const bool hasOwner = parent != nullptr;
    // The box is the connection's context, so the lambda goes away with the box. The captured raw
    // pointer is read only during finished, while the box still exists.
    QObject::connect(box, &QMessageBox::finished, box, [box, owner, hasOwner, answered] {
        if ((hasOwner && !owner) || !answered)
            return;
        switch (box->standardButton(box->clickedButton())) {
        case QMessageBox::Save:
            answered(TSaveAnswer::Save);
            break;
        case QMessageBox::Discard:
            answered(TSaveAnswer::Discard);
            break;
        // Cancel, and any close that yields no Save or Discard button, is reported as Cancel.
        default:
            answered(TSaveAnswer::Cancel);
            break;
        }
    });
    // open returns at once and makes the box window-modal over its parent, so the answer arrives
    // only through the finished handler.
    box->open();
}

} // namespace MessageBoxes

TMessageBoxRecorder::TMessageBoxRecorder()
{
    // The assertion only acts in debug builds. Otherwise a second recorder replaces the first, and
    // the first one's destructor clears the pointer for both.
    Q_ASSERT_X(!Recorder, "TMessageBoxRecorder", "only one recorder at a time");
    Recorder = this;
}

TMessageBoxRecorder::~TMessageBoxRecorder()
{
    Recorder = nullptr;
}

void TMessageBoxRecorder::Clear()
{
    FShown.clear();
    FAnswers.clear();
    FSaveAnswers.clear();
    FUnanswered = 0;
}

// Answers are taken from the queue in FIFO order. With none queued, the answer is Cancel and it
// counts as unanswered. Answer is true only for Save, while SaveAnswer keeps the exact choice.
TSaveAnswer TMessageBoxRecorder::RecordSaveQuestion(const QString& title, const QString& text)
{
    TSaveAnswer answer = TSaveAnswer::Cancel;
    if (FSaveAnswers.isEmpty())
        ++FUnanswered;
    else
        answer = FSaveAnswers.takeFirst();
    FShown.append({TMessageKind::Question, title, text, answer == TSaveAnswer::Save, answer});
    return answer;
}

// Only the Question kind consumes the boolean queue. Every other kind, Notice included, is logged
// with false and no SaveAnswer, and leaves the queues untouched.
bool TMessageBoxRecorder::Record(TMessageKind kind, const QString& title, const QString& text)
{
    bool answer = false;
    if (kind == TMessageKind::Question) {
        if (FAnswers.isEmpty())
            ++FUnanswered;
        else
            answer = FAnswers.takeFirst();
    }
    FShown.append({kind, title, text, answer, std::nullopt});
    return answer;
}
