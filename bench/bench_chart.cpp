// Line chart: the cost of one appended reading on a chart already holding N points, drawn as on screen.
// Run offscreen: QT_QPA_PLATFORM=offscreen build/bench/orvan-bench-chart
#include "widgets/LineChart.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTextStream>

#include <cmath>

namespace {

// Mean milliseconds of CPU-bound work per append (append + the repaint it causes), over `appends` readings.
double MsPerAppend(int points, int appends, bool draw)
{
    TLineChart chart;
    chart.resize(900, 500);
    const int series = chart.AddSeries(QStringLiteral("Vacuum"));
    chart.SetXFollowsData(true);
    {
        TChartUpdate batch(chart);
        for (int i = 0; i < points; ++i)
            chart.Append(series, i * 0.5, 800 + 50 * std::sin(i / 300.0));
    }
    chart.show();
    QApplication::processEvents();
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < appends; ++i) {
        const int n = points + i;
        chart.Append(series, n * 0.5, 800 + 50 * std::sin(n / 300.0));
        if (draw)
            chart.viewport()->repaint(); // what the next paint event would cost
        QApplication::processEvents();
    }
    return double(clock.nsecsElapsed()) / 1e6 / appends;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QTextStream out(stdout);
    out << "points\tms per append, not drawn\tms per append, drawn\n";
    for (int points : {1000, 57600, 100000}) {
        const int appends = points >= 57600 ? 40 : 200;
        const double bare = MsPerAppend(points, appends, false);
        const double ms = MsPerAppend(points, appends, true);
        out << points << '\t' << QString::number(bare, 'f', 3) << '\t' << QString::number(ms, 'f', 3) << '\n';
        if (points == 57600) // the degasser's 8-hour plot, two readings a second
            out << "8-hour degasser plot (57600 points, 2 readings/s): "
                << QString::number(ms * 2 / 10, 'f', 1) << " % of a core\n";
        out.flush();
    }
    return 0;
}
