// What assistive technology learns of a line chart: its name (the accessible name the window gave it,
// else the y caption) and a description made when it is asked for, so appends cost nothing: per series
// its name, its number of points and its last value.
#pragma once

#include <QString>

class TLineChart;

// "Vacuum: 120 points, last value 512 at Time [min] = 9.9"; series separated by "; ".
QString LineChartDescription(const TLineChart& chart);

// Installs the accessibility of TLineChart; the chart's constructor calls it, once is enough.
void InstallLineChartAccessibility();
