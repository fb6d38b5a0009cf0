// The panels' status bar: captions fit their text with the font in use, and the live panels change without
// making the window lay itself out again. Texts and widths are those of the panels' nine-panel bar.
#include "widgets/HtmlStatusBar.h"

#include <QLabel>
#include <QMainWindow>
#include <QTest>

namespace {

// Counts the events of one type that reach the objects it watches.
class TEventCounter : public QObject
{
public:
    explicit TEventCounter(QEvent::Type type) : FType(type) {}
    void Watch(QObject* object) { object->installEventFilter(this); }
    int Count = 0;

protected:
    bool eventFilter(QObject* /*watched*/, QEvent* event) override
    {
        if (event->type() == FType)
            ++Count;
        return false;
    }

private:
    QEvent::Type FType;
};

} // namespace

class TestHtmlStatusBar : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void captionsFitTheirText_data();
    void captionsFitTheirText();
    void liveTextsDoNotRelayout();
};

void TestHtmlStatusBar::captionsFitTheirText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("width");
    QTest::newRow("model") << "K3370 Status:" << 75;
    QTest::newRow("queue caption") << "Data Packets to Process:" << 135;
    QTest::newRow("line state") << "<b>WAITING...</b>" << 125;
    QTest::newRow("port caption") << "COM-Port:" << 60;
}

void TestHtmlStatusBar::captionsFitTheirText()
{
    QFETCH(QString, text);
    QFETCH(int, width);
    QMainWindow window;
    auto* bar = new THtmlStatusBar({{QString(), width}, {"<b>IDLE</b>", 75}}, &window);
    window.setStatusBar(bar);
    // Set at creation and set later (the model's caption comes after the bar is built).
    QCOMPARE(bar->AddPanel({text, width}), 2);
    bar->SetPanelText(0, text);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    for (int index : {0, 2}) {
        const QLabel* label = bar->PanelLabel(index);
        QVERIFY2(label->width() >= label->sizeHint().width(), qPrintable(label->text()));
        QVERIFY(label->width() >= width);
    }
}

void TestHtmlStatusBar::liveTextsDoNotRelayout()
{
    QMainWindow window;
    auto* bar =
        new THtmlStatusBar({{"Data Packets to Process:", 135}, {"", 50}, {"<b>IDLE</B>", 125}}, &window);
    window.setStatusBar(bar);
    window.resize(600, 200);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTest::qWait(100);
    const QRect queueGeometry = bar->PanelLabel(1)->geometry();

    TEventCounter layouts(QEvent::LayoutRequest);
    layouts.Watch(&window);
    layouts.Watch(bar);
    TEventCounter paints(QEvent::Paint);
    paints.Watch(bar->PanelLabel(1));
    paints.Watch(bar->PanelLabel(2));

    // The same texts again, as the status timer sets them every second: nothing happens at all.
    bar->SetPanelText(1, "");
    bar->SetPanelText(2, "<b>IDLE</B>");
    QTest::qWait(50);
    QCOMPARE(paints.Count, 0);

    // New texts repaint their panels and nothing else.
    for (const char* count : {"<b>12</b>", "<b>11</b>", "<b>0</b>"}) {
        bar->SetPanelText(1, count);
        bar->SetPanelText(2, "<b>WAITING...</b>");
        QCoreApplication::processEvents();
        bar->SetPanelText(2, "<b>IDLE</b>");
        QCoreApplication::processEvents();
    }
    QTest::qWait(50);
    QVERIFY(paints.Count > 0);
    QCOMPARE(layouts.Count, 0);
    QCOMPARE(bar->PanelLabel(1)->geometry(), queueGeometry);
    QCOMPARE(bar->PanelText(1), QStringLiteral("<b>0</b>"));
}

QTEST_MAIN(TestHtmlStatusBar)
#include "tst_HtmlStatusBar.moc"
