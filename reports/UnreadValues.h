// Which values of a test protocol were not read from the instrument. Nobody should sign a protocol without
// knowing: the report window asks before it prints or saves one, and `orvan-cli report` says so on stderr.
//
// A value is named by its label as the page prints it, without the colons ("Serial", "Integration Time");
// the autosampler's motor, port and rack sections repeat their labels, so theirs add the section's title
// ("Y-Axis (Motor Speed)"). The spectrum scan is "Spectrum Scan".
#pragma once

#include "reports/ReportData.h"
#include "reports/ReportTypes.h"

#include <QList>
#include <QStringList>

struct TPrintedValue
{
    QString Register; // empty for the spectrum scan, which no single register holds
    QString Caption;
    bool Read = false; // the data hold a value read from the instrument
};

// Every value the protocol of `instrument` prints from `data`, in the order the page draws them: the
// instrument information, then the instrument's own sections.
QList<TPrintedValue> PrintedValues(TActiveInstrument instrument, const TReportData& data);

// The captions of the values on the protocol that were not read: never read (an empty record field; the
// identity's bit sets, which print unchecked boxes either way, when no identity value was read at all or
// the data name them in UnreadRegisters), or whose register is among `failedRegisters` (its last read
// brought no value, so the record holds an older one). In page order, each once.
QStringList UnreadValues(TActiveInstrument instrument, const TReportData& data,
                         const QStringList& failedRegisters = {});

// "5 values on this protocol were not read from the instrument: Serial, Integration Time, ..."; empty when
// `captions` is.
QString UnreadValuesText(const QStringList& captions);
