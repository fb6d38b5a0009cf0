#include "reports/ReportPdf.h"

#include "reports/ReportPage.h"

#include <QCoreApplication>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>

QString WriteReportPdf(TReportPage& page, QIODevice& device)
{
    QPdfWriter writer(&device);
    // 254 dpi: a device unit is 0.1 mm, the page's own unit.
    writer.setResolution(254);
    QPageLayout paper = page.PageSetup;
    paper.setMinimumMargins(QMarginsF(0, 0, 0, 0));
    paper.setMargins(QMarginsF(0, 0, 0, 0));
    if (!writer.setPageLayout(paper))
        return QStringLiteral("the paper size cannot be used for a PDF");
    writer.setTitle(page.ReportData.Simulated ? QStringLiteral("INSTRUMENT TEST PROTOCOL (SIMULATED)")
                                              : QStringLiteral("INSTRUMENT TEST PROTOCOL"));
    writer.setCreator(QStringLiteral("Orvan Instrument Toolbox"));

    QPainter painter;
    if (!painter.begin(&writer))
        return QStringLiteral("the PDF cannot be started");
    {
        TPainterCanvas canvas(painter);
        page.GeneratePages(canvas);
    }
    if (!painter.end())
        return QStringLiteral("the PDF cannot be completed");
    return QString();
}

QString SaveReportPdf(TReportPage& page, const QString& fileName)
{
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    const QString error = WriteReportPdf(page, file);
    if (!error.isEmpty()) {
        file.cancelWriting();
        return error;
    }
    if (file.error() != QFileDevice::NoError) {
        const QString reason = file.errorString();
        file.cancelWriting();
        return reason;
    }
    if (!file.commit())
        return file.errorString();
    return QString();
}
