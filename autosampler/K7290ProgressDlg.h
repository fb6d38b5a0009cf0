// "Read All" in progress: a bar above "Wait while loading instrument parameters...", shown without
// making the window modal, so that the panel keeps working while the reads come in.
#pragma once

#include <QDialog>

class QLabel;
class QProgressBar;

class TK7290ProgressDlg : public QDialog
{
    Q_OBJECT
public:
    explicit TK7290ProgressDlg(QWidget* owner);

    QProgressBar* ProgressBar;
    QLabel* lblWait;

protected:
    // The load ends the window; the user cannot close it before.
    void reject() override {}
};
