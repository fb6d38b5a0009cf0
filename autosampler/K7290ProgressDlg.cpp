/*
 * Builds the Read All wait window: a busy bar above a centred wait label in a fixed 340 by 90
 * frame, not modal and with no close button.
 */
#include "autosampler/K7290ProgressDlg.h"

#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

TK7290ProgressDlg::TK7290ProgressDlg(QWidget* owner)
    : QDialog(owner), ProgressBar(new QProgressBar(this)),
      lblWait(new QLabel(QStringLiteral("Wait while loading instrument parameters..."), this))
{
    setObjectName(QStringLiteral("K7290ProgressDlg"));
    setWindowTitle(QStringLiteral("K7290ProgressDlg"));
    setModal(false);
    setWindowFlag(Qt::WindowCloseButtonHint, false);
    ProgressBar->setObjectName(QStringLiteral("ProgressBar"));
    ProgressBar->setAccessibleName(QStringLiteral("Loading instrument parameters"));
    // A range of 0 to 0 makes the bar animate as busy instead of showing a percentage.
    ProgressBar->setRange(0, 0);
    ProgressBar->setValue(0);
    ProgressBar->setTextVisible(false);
    lblWait->setObjectName(QStringLiteral("lblWait"));
    lblWait->setAlignment(Qt::AlignCenter);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(ProgressBar);
    layout->addWidget(lblWait);
    setFixedSize(340, 90);
}
