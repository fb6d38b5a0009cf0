/*
 * Gives assistive technology its own view of TZoomButton: a drop-down button whose name and
 * description fall back on the button's text and tooltip, whose state always reports a popup and
 * follows the pressed look, and which offers a press action beside "show menu" while it is
 * enabled. The first TZoomButton constructed installs the factory, which hands this interface only
 * to objects whose class name is TZoomButton.
 */
#include "reports/ZoomButton.h"

#include <QAccessibleWidget>
#include <QMetaObject>

namespace {

class TZoomButtonAccessible : public QAccessibleWidget
{
public:
    explicit TZoomButtonAccessible(QWidget* widget) : QAccessibleWidget(widget, QAccessible::ButtonDropDown)
    {
    }

    QString text(QAccessible::Text t) const override
    {
        QString text;
        if (t == QAccessible::Name) {
            text = widget()->accessibleName();
            if (text.isEmpty())
                text = Button()->text();
        } else if (t == QAccessible::Description) {
            text = widget()->accessibleDescription();
            if (text.isEmpty())
                text = Button()->toolTip();
        } else {
            text = QAccessibleWidget::text(t);
        }
        return text;
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.hasPopup = true;
        state.pressed = Button()->isDown();
        return state;
    }

    QStringList actionNames() const override
    {
        if (!widget()->isEnabled())
            return {};
        // A disabled button lists no actions; doAction checks again, so it does nothing for a
        // disabled button even if a name is passed to it without the list having been asked for.
        return {pressAction(), showMenuAction()};
    }

    void doAction(const QString& name) override
    {
        if (!widget()->isEnabled())
            return;
        if (name == pressAction())
            Button()->click();
        else if (name == showMenuAction())
            // The menu runs its own loop; the caller (an accessibility bridge) gets its answer first.
            QMetaObject::invokeMethod(Button(), &QToolButton::showMenu, Qt::QueuedConnection);
    }

    QStringList keyBindingsForAction(const QString& /*name*/) const override { return {}; }

private:
    // The static_cast holds because the factory below creates this interface only for TZoomButton
    // widgets, and TZoomButton is a QToolButton.
    QToolButton* Button() const { return static_cast<QToolButton*>(widget()); }
};

QAccessibleInterface* ZoomButtonAccessible(const QString& className, QObject* object)
{
    if (className == QLatin1String("TZoomButton") && object && object->isWidgetType())
        return new TZoomButtonAccessible(static_cast<QWidget*>(object));
    return nullptr;
}

} // namespace

TZoomButton::TZoomButton(QWidget* parent) : QToolButton(parent)
{
    // A function-local static runs the lambda once, on the first construction, so the factory is
    // installed once however many buttons are made.
    static const bool installed = [] {
        QAccessible::installFactory(ZoomButtonAccessible);
        return true;
    }();
    Q_UNUSED(installed);
}
