// The detector's spectrum scan as a picture for the printed protocol, drawn from the scan lists without a
// window, so that the report window and the command line print the same chart: the wavelength axis, the
// signal axis, the signal (red) and reference (navy) curves and their legend, in the part of the chart
// that was on view.
#pragma once

#include "panels/core/K6040Data.h"

#include <QImage>

// What the picture shows: the scan's view when it has one; otherwise 150 to 800 nm with the signal axis
// fitted to the curves (5 % room above and below), or 0 to 1 without data.
TScanView ScanChartView(const TK6040_Scan& scan);

// The chart at `size` pixels; sizes are laid out for one pixel per 0.1 mm of paper.
QImage DrawScanChart(const TK6040_Scan& scan, QSize size);
