// The report page as a PDF file, without a window.
#pragma once

#include <QString>

class QIODevice;
class TReportPage;

// Writes the page as a one-page PDF with the paper of the page's setup, text as text.
// Returns an empty string, or why the PDF could not be written.
QString WriteReportPdf(TReportPage& page, QIODevice& device);

// The same into a file. The file is replaced only once the whole PDF is written; on failure an earlier
// file of that name is left as it was and no partial file remains.
QString SaveReportPdf(TReportPage& page, const QString& fileName);
