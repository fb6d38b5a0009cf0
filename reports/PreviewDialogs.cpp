/*
 * Gives the report window's dialog seam its default answers, using real Qt dialogs and the
 * application's message boxes. Each method runs a modal dialog and hands back the user's choice as
 * a bool or a file name; the caller decides what follows. The printer dialogs edit the given
 * QPrinter in place. PageSetup writes its out-parameter only when the user confirms.
 */
#include "reports/PreviewDialogs.h"

#include "reports/PageSetupDialog.h"
#include "widgets/MessageBoxes.h"

#include <QDir>
#include <QFileDialog>
#include <QPrintDialog>
#include <QPrinter>
#include <QStandardPaths>

// The dialog works on its own copy, so `pageSetup` is left unchanged on Cancel.
bool TPreviewDialogs::PageSetup(QWidget* parent, QPageLayout& pageSetup)
{
    TPageSetupDialog dialog(pageSetup, parent);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    pageSetup = dialog.PageLayout();
    return true;
}

bool TPreviewDialogs::PrinterSetup(QWidget* parent, QPrinter& printer)
{
    QPrintDialog dialog(&printer, parent);
    dialog.setObjectName(QStringLiteral("PrinterSetupDialog"));
    dialog.setWindowTitle(QStringLiteral("Printer Setup"));
    // Only the page size option is shown here; printing to a file is offered only in Print.
    dialog.setOptions(QAbstractPrintDialog::PrintShowPageSize);
    return dialog.exec() == QDialog::Accepted;
}

bool TPreviewDialogs::Print(QWidget* parent, QPrinter& printer)
{
    QPrintDialog dialog(&printer, parent);
    dialog.setObjectName(QStringLiteral("PrintDialog"));
    dialog.setWindowTitle(QStringLiteral("Print"));
    dialog.setOptions(QAbstractPrintDialog::PrintToFile | QAbstractPrintDialog::PrintShowPageSize);
    return dialog.exec() == QDialog::Accepted;
}

// Returns the first selected path, or an empty string on Cancel or an empty selection. The default
// suffix appends .pdf to a name typed without one.
QString TPreviewDialogs::SavePdfFileName(QWidget* parent, const QString& proposedName)
{
    QFileDialog dialog(parent, QStringLiteral("Save As PDF"));
    dialog.setObjectName(QStringLiteral("SavePDFDialog"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDefaultSuffix(QStringLiteral("pdf"));
    dialog.setNameFilters({QStringLiteral("PDF Files (*.pdf)"), QStringLiteral("All Files (*)")});
    // The window asks itself, through ConfirmOverwrite.
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    // The dialog starts in the user's documents folder only when that folder is known and exists;
    // otherwise it keeps its own starting directory.
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!documents.isEmpty() && QDir(documents).exists())
        dialog.setDirectory(documents);
    dialog.selectFile(proposedName);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().constFirst();
}

bool TPreviewDialogs::ConfirmOverwrite(QWidget* parent, const QString& fileName)
{
    // The path is shown with native separators, so on Windows it appears with backslashes.
    return MessageBoxes::AskYesNo(parent,
                                  QStringLiteral("%1 already exists.\nDo you want to replace it?")
                                      .arg(QDir::toNativeSeparators(fileName)),
                                  TMessageKind::Warning, QStringLiteral("Save As PDF"));
}

bool TPreviewDialogs::ConfirmUnreadValues(QWidget* parent, const QString& question, const QString& title)
{
    return MessageBoxes::AskYesNo(parent, question, TMessageKind::Warning, title);
}

void TPreviewDialogs::ShowError(QWidget* parent, const QString& title, const QString& message)
{
    MessageBoxes::Error(parent, message, title);
}
