// The report data file that `orvan-cli report` reads (README, "Report data files"), written from the
// records a protocol collection filled. Reading it back gives the same records, so the same page.
#pragma once

#include "reports/ReportData.h"
#include "reports/ReportTypes.h"

#include <QByteArray>
#include <QStringList>

// `unread`: registers whose read brought no value; their keys are left out (an unread bit set is no
// "all bits clear").
QByteArray ReportDataJson(const TReportData& data, TActiveInstrument kind, const QStringList& unread = {});
