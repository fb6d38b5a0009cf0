// The dialogs and message boxes the report window opens, behind one seam so that tests can answer them.
#pragma once

#include <QString>

class QPageLayout;
class QPrinter;
class QWidget;

class TPreviewDialogs
{
public:
    virtual ~TPreviewDialogs() = default;

    // Paper and margins in millimetres; true when confirmed, `pageSetup` then holds the choice.
    virtual bool PageSetup(QWidget* parent, QPageLayout& pageSetup);
    // The system's printer dialog for choosing and setting up the printer; true when confirmed.
    virtual bool PrinterSetup(QWidget* parent, QPrinter& printer);
    // The printer dialog before printing; true when the user confirms printing.
    virtual bool Print(QWidget* parent, QPrinter& printer);
    // The file to save the PDF as, starting from `proposedName`; empty when cancelled.
    virtual QString SavePdfFileName(QWidget* parent, const QString& proposedName);
    // Asked when the chosen file exists already; true replaces it.
    virtual bool ConfirmOverwrite(QWidget* parent, const QString& fileName);
    // Asked before the page is printed or saved with values that were not read from the instrument; true
    // goes on. A question that warns, with No as the default answer.
    virtual bool ConfirmUnreadValues(QWidget* parent, const QString& question, const QString& title);
    virtual void ShowError(QWidget* parent, const QString& title, const QString& message);
};
