/*
 * Registers with Qt's accessibility a factory that answers for widgets of class name TLineChart
 * with an object of role Chart. Its name is the widget's own accessible name, or else the y
 * caption. Its description is the widget's own, or else a text LineChartDescription builds on each
 * request from the points the chart holds, so appends do no work here.
 * InstallLineChartAccessibility registers the factory only on its first call.
 */
#include "widgets/LineChartAccessible.h"

#include "widgets/LineChart.h"

#include <QAccessibleWidget>
#include <QLocale>

namespace {

class TLineChartAccessible : public QAccessibleWidget
{
public:
    explicit TLineChartAccessible(QWidget* widget) : QAccessibleWidget(widget, QAccessible::Chart) {}

    QString text(QAccessible::Text t) const override
    {
        // The factory below creates this object only for class name TLineChart, which makes the
        // cast hold.
        const auto* chart = static_cast<const TLineChart*>(widget());
        if (t == QAccessible::Name) {
            const QString name = widget()->accessibleName();
            return name.isEmpty() ? chart->YCaption() : name;
        }
        if (t == QAccessible::Description) {
            const QString own = widget()->accessibleDescription();
            return own.isEmpty() ? LineChartDescription(*chart) : own;
        }
        return QAccessibleWidget::text(t);
    }
};

QAccessibleInterface* LineChartAccessible(const QString& className, QObject* object)
{
    if (className == QLatin1String("TLineChart") && object && object->isWidgetType())
        return new TLineChartAccessible(static_cast<QWidget*>(object));
    return nullptr;
}

} // namespace

QString LineChartDescription(const TLineChart& chart)
{
    const QLocale locale;
    QStringList parts;
    for (int series = 0; series < chart.SeriesCount(); ++series) {
        const QList<QPointF>& points = chart.Points(series);
        QString name = chart.SeriesName(series);
        if (name.isEmpty())
            name = QStringLiteral("Series %1").arg(series + 1);
        if (points.isEmpty()) {
            parts << QStringLiteral("%1: no points").arg(name);
            continue;
        }
        const QPointF last = points.constLast();
        const QString caption = chart.XCaption().isEmpty() ? QStringLiteral("x") : chart.XCaption();
        // Both numbers use the user's locale with at most 6 significant digits.
        const QString x = caption + QStringLiteral(" = ") + locale.toString(last.x(), 'g', 6);
        parts << QStringLiteral("%1: %2 %3, last value %4 at %5")
                     .arg(name)
                     .arg(points.size())
                     .arg(points.size() == 1 ? QStringLiteral("point") : QStringLiteral("points"))
                     .arg(locale.toString(last.y(), 'g', 6), x);
    }
    if (parts.isEmpty())
        return QStringLiteral("No data");
    return parts.join(QStringLiteral("; "));
}

void InstallLineChartAccessibility()
{
    // A static local is initialised once, thread-safely, so every later chart constructor skips
    // the registration.
    static const bool installed = [] {
        QAccessible::installFactory(LineChartAccessible);
        return true;
    }();
    Q_UNUSED(installed);
}
