// The pump and degasser panels when the instrument does not give what was asked: a read that times out,
// is refused or never goes out changes nothing shown and marks it, and the group's Write waits for a value
// the instrument gave or the user typed; a write the instrument refuses is told once and stops its group.
#include "panels/K2040Frm.h"
#include "panels/K5530Frm.h"

#include "widgets/FieldStates.h"
#include "widgets/LabeledEdit.h"
#include "widgets/LineChart.h"

#include "PanelFixture.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTableWidget>

namespace {

// Where a register's value shows, as the user sees it.
struct TShown
{
    QString Text;
    QColor Tint;         // behind the value
    QString Description; // what it says of itself to a screen reader
    QString Tooltip;
};

TShown ShownBy(QWidget* control)
{
    QWidget* value = control;
    QString text;
    if (auto* edit = qobject_cast<TLabeledEdit*>(control)) {
        value = edit->Edit();
        text = edit->Text();
    } else if (auto* combo = qobject_cast<QComboBox*>(control)) {
        text = QString::number(combo->currentIndex()) + QLatin1Char('/') + combo->currentText();
    } else if (auto* box = qobject_cast<QCheckBox*>(control)) {
        text = QString::number(int(box->checkState()));
    } else if (auto* label = qobject_cast<QLabel*>(control)) {
        text = label->text();
    }
    const QPalette::ColorRole role = qobject_cast<QLineEdit*>(value) || qobject_cast<QComboBox*>(value)
                                         ? QPalette::Base
                                         : QPalette::Window;
    return {text, value->palette().color(role), value->accessibleDescription(), value->toolTip()};
}

TShown ShownByRow(QTableWidget* grid, int row)
{
    QStringList texts;
    for (int column = TK2040Frm::gcFlow; column < TK2040Frm::GradientColumns; ++column)
        texts << grid->item(row, column)->text();
    const QTableWidgetItem* cell = grid->item(row, TK2040Frm::gcFlow);
    return {texts.join(QLatin1Char('|')), cell->background().color(),
            cell->data(Qt::AccessibleDescriptionRole).toString(), cell->toolTip()};
}

} // namespace

class TestPumpDegasserFailures : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void cleanup();
    void failedReadChangesNothingAndMarks_data();
    void failedReadChangesNothingAndMarks();
    void refusedWriteIsTold_data();
    void refusedWriteIsTold();

private:
    void Open(const QString& instrument);
    QAction* Action(const QString& name) const { return FForm->findChild<QAction*>(name); }
    // What the test looks at: one control, or the gradient's row of a step.
    TShown Shown(const QString& control) const;
    // Queues the reads that fill `control` (a group's Read, or the pump's status poll).
    void Read(const QString& readAction);
    // What a user does to change the value.
    void TypeOver(const QString& control);

    std::unique_ptr<TPanelFixture> F;
    QPointer<TDevicePanel> FForm;
};

void TestPumpDegasserFailures::cleanup()
{
    delete FForm.data();
    F.reset();
}

void TestPumpDegasserFailures::Open(const QString& instrument)
{
    F = std::make_unique<TPanelFixture>(instrument, usOrvan);
    if (instrument == QLatin1String("K2040"))
        FForm = new TK2040Frm;
    else
        FForm = new TK5530Frm;
    FForm->show();
    FForm->acConnect->trigger();
    QVERIFY(APPDataModule->ComPort1->Connected());
    QTRY_VERIFY(FForm->acReadInfo->isEnabled());
}

TShown TestPumpDegasserFailures::Shown(const QString& control) const
{
    if (control.startsWith(QLatin1String("step ")))
        return ShownByRow(FForm->findChild<QTableWidget*>("GradientGrid"), control.mid(5).toInt());
    return ShownBy(FForm->findChild<QWidget*>(control));
}

void TestPumpDegasserFailures::Read(const QString& readAction)
{
    if (readAction == QLatin1String("status poll"))
        qobject_cast<TK2040Frm*>(FForm.data())->PumpStatusTimerTimer();
    else
        Action(readAction)->trigger();
}

void TestPumpDegasserFailures::TypeOver(const QString& control)
{
    if (control.startsWith(QLatin1String("step "))) {
        qobject_cast<TK2040Frm*>(FForm.data())
            ->SetGradientCell(control.mid(5).toInt(), TK2040Frm::gcA, "12.5");
    } else if (auto* edit = FForm->findChild<TLabeledEdit*>(control)) {
        edit->Edit()->selectAll();
        QTest::keyClicks(edit->Edit(), "42");
    } else if (auto* combo = FForm->findChild<QComboBox*>(control)) {
        combo->setCurrentIndex(1);
        Q_EMIT combo->activated(1);
    } else if (auto* box = FForm->findChild<QCheckBox*>(control)) {
        box->click();
    }
}

void TestPumpDegasserFailures::failedReadChangesNothingAndMarks_data()
{
    QTest::addColumn<QString>("instrument");
    QTest::addColumn<QString>("reg");     // what the simulator is told to drop or refuse
    QTest::addColumn<QString>("control"); // where its value shows ("step 7": that row of the gradient)
    QTest::addColumn<QString>("read");
    QTest::addColumn<QString>("write"); // empty: nothing writes it
    QTest::addColumn<QString>("caption");

    struct TKind
    {
        const char* Name;
        const char* Instrument;
        const char* Reg;
        const char* Control;
        const char* Read;
        const char* Write;
        const char* Caption;
    };
    const TKind kinds[] = {
        {"pump float edit", "K2040", "Pump_Head_Constant", "EHeadConstant", "acReadLimits", "acWriteLimits",
         "Head Constant (Flow)"},
        {"pump numeric edit", "K2040", "Pump_Pressure_Zero", "EPressureZero", "acReadLimits", "acWriteLimits",
         "Pressure Zero"},
        {"pump head list", "K2040", "Pump_Head_Installed", "ECBPumphead", "acReadLimits", "acWriteLimits",
         "Pump Head Type"},
        {"degasser mode list", "K2040", "Pump_Degaser_Mode", "cbDegasserMode", "acDegaserRead",
         "acDegaserWrite", "Operation Mode"},
        {"check box", "K2040", "Pump_Degaser_Enabled", "cbDegasserEnabled", "acDegaserRead", "acDegaserWrite",
         "Degasser Enabled"},
        {"gradient step", "K2040", "373", "step 7", "acReadProgram", "acWriteProgram", "Step 7"},
        {"status read-out", "K2040", "Pump_Status_Flow", "ESFlow", "status poll", "", "Flow"},
        {"vacuum read-out", "K2040", "Vacuum_Level", "ESVacuum", "status poll", "", "Vacuum"},
        {"vacuum label", "K2040", "Vacuum_Level", "lblVacuumPlot", "status poll", "", "Vacuum"},
        {"degasser parameter", "K5530", "u16_VacuumLevel", "EVacLevel", "acReadParams", "acWriteParams",
         "Vacuum Level"},
        {"degasser identity", "K5530", "Serial", "ESerial", "acReadInfo", "acWriteInfo", "Serial-#"},
    };
    for (const TKind& kind : kinds) {
        for (const char* fault : {"time-out", "exception answer", "not sent"})
            QTest::addRow("%s, %s", kind.Name, fault)
                << QString(kind.Instrument) << QString(kind.Reg) << QString(kind.Control)
                << QString(kind.Read) << QString(kind.Write) << QString(kind.Caption);
    }
}

void TestPumpDegasserFailures::failedReadChangesNothingAndMarks()
{
    QFETCH(QString, instrument);
    QFETCH(QString, reg);
    QFETCH(QString, control);
    QFETCH(QString, read);
    QFETCH(QString, write);
    QFETCH(QString, caption);
    const QString fault = QString(QTest::currentDataTag()).section(", ", 1);
    Open(instrument);
    TRegisterBank& bank = F->Sim->Simulator().Bank();
    if (instrument == "K2040") {
        bank.Set("Pump_Head_Constant", 1255);
        bank.Set("Pump_Head_Installed", 3);
        bank.Set("Pump_Degaser_Mode", 1);
        bank.Set("Pump_Degaser_Enabled", 1);
        bank.SetHolding(373, 2345);
        bank.SetHolding(375, 625);
    }
    Read(read);
    QVERIFY(WaitUntilIdle());
    const TShown before = Shown(control);
    const qsizetype plotted = instrument == "K2040" ? FForm->findChild<TLineChart*>()->Points(0).size() : 0;
    QVERIFY(!before.Text.isEmpty());
    QVERIFY(before.Tint != TFieldStates::MarkColor());

    // The instrument changes the value, but the panel never hears of it.
    if (reg == "373")
        bank.SetHolding(373, 999);
    if (fault == "time-out")
        F->Sim->Faults.DropReads = {reg};
    else if (fault == "exception answer")
        F->Sim->Faults.RefuseReads = {reg};
    F->Boxes.Clear();
    Read(read);
    if (fault == "not sent")
        FForm->acDisconnect->trigger(); // before the first of them went out
    QVERIFY(WaitUntilIdle());

    const TShown after = Shown(control);
    QCOMPARE(after.Text, before.Text);
    QCOMPARE(after.Tint, TFieldStates::MarkColor());
    const QString said = fault == "time-out"           ? "No answer at "
                         : fault == "exception answer" ? "Refused: exception 02, illegal data address at "
                                                       : "Not sent: the line was closed at ";
    QVERIFY2(after.Description.startsWith(said), qPrintable(after.Description));
    QVERIFY(after.Description.contains(" — shows the value read at "));
    QCOMPARE(after.Tooltip, after.Description);
    if (reg == "Vacuum_Level")
        QCOMPARE(FForm->findChild<TLineChart*>()->Points(0).size(), plotted); // nothing plotted
    // No message box for a read: the marks say it.
    for (const TShownMessage& box : F->Boxes.Shown())
        QCOMPARE(box.Kind, TMessageKind::Notice);

    if (fault == "not sent") {
        FForm->acConnect->trigger();
        QTRY_VERIFY(FForm->acReadInfo->isEnabled());
    }
    F->Sim->Faults = {};
    if (write.isEmpty())
        return;
    // The group's Write sends nothing while a value shown is not the instrument's.
    F->Boxes.Clear();
    QSignalSpy requests(F->Sim.get(), &TSimulatedInstrument::RequestReceived);
    Action(write)->trigger();
    QCOMPARE(APPDataModule->ComQueueCount(), 0);
    QVERIFY(WaitUntilIdle());
    QCOMPARE(requests.size(), 0);
    QCOMPARE(F->Boxes.Shown().size(), 1);
    QVERIFY2(F->Boxes.LastText().contains(caption), qPrintable(F->Boxes.LastText()));
    if (reg == "373")
        QCOMPARE(bank.Holding(373), 999);

    if (fault != "not sent") {
        // Typed over, the value is the user's: the mark goes and the group may be written.
        TypeOver(control);
        QVERIFY(Shown(control).Tint != TFieldStates::MarkColor());
        QVERIFY(Shown(control).Description.isEmpty());
        if (control == "ESerial") { // the identity also wants every other field read since Connect
            Action("acReadInfo")->trigger();
            QVERIFY(WaitUntilIdle());
            TypeOver(control);
        }
        F->Boxes.Clear();
        Action(write)->trigger();
        QVERIFY(WaitUntilIdle());
        QVERIFY2(F->Boxes.Shown().isEmpty(), qPrintable(F->Boxes.LastText()));
        QVERIFY(requests.size() > 0);
    }
    // A good read takes the mark away.
    Read(read);
    QVERIFY(WaitUntilIdle());
    QVERIFY(Shown(control).Tint != TFieldStates::MarkColor());
    QVERIFY(Shown(control).Description.isEmpty());
}

void TestPumpDegasserFailures::refusedWriteIsTold_data()
{
    QTest::addColumn<QString>("instrument");
    QTest::addColumn<QString>("read");
    QTest::addColumn<QString>("write");
    QTest::addColumn<QString>("refused");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("notSent");
    QTest::addColumn<int>("writes"); // the group's

    const QString refusedBy =
        " was not stored: the instrument refused it (exception 03, illegal data value).";
    QTest::newRow("pump settings")
        << "K2040"
        << "acReadLimits"
        << "acWriteLimits"
        << "Pump_Pressure_Compensation"
        << "\"Pressure Compensation\"" + refusedBy +
               " The 2 writes before it were stored. The 3 writes after it were not sent."
        << 3 << 6;
    QTest::newRow("pump degasser settings")
        << "K2040"
        << "acDegaserRead"
        << "acDegaserWrite"
        << "Pump_Degaser_VacuumHysteresis"
        << "\"Hysteresis\"" + refusedBy + " The 5 writes before it were stored." << 0 << 6;
    QTest::newRow("pump identity")
        << "K2040"
        << "acReadInfo"
        << "acWriteInfo"
        << "OEMID"
        << "\"OEM Manufacturer ID\"" + refusedBy +
               " The 4 writes before it were stored. The 3 writes after it were not sent."
        << 3 << 8;
    QTest::newRow("gradient")
        << "K2040"
        << "acReadProgram"
        << "acWriteProgram"
        << "343"
        << "\"Step 2\"" + refusedBy +
               " The 2 writes before it were stored. The 18 writes after it were not sent."
        << 18 << 21;
    QTest::newRow("degasser parameters")
        << "K5530"
        << "acReadParams"
        << "acWriteParams"
        << "u16_OperationMode"
        << "\"Operation Mode\"" + refusedBy + " The 8 writes after it were not sent." << 8 << 9;
    QTest::newRow("degasser identity")
        << "K5530"
        << "acReadInfo"
        << "acWriteInfo"
        << "OEMID"
        << "\"OEM Manufacturer ID\"" + refusedBy +
               " The write before it was stored. The write after it was not sent."
        << 1 << 3;
}

void TestPumpDegasserFailures::refusedWriteIsTold()
{
    QFETCH(QString, instrument);
    QFETCH(QString, read);
    QFETCH(QString, write);
    QFETCH(QString, refused);
    QFETCH(QString, message);
    QFETCH(int, notSent);
    QFETCH(int, writes);
    Open(instrument);
    Action(read)->trigger();
    if (write == "acWriteInfo")
        Action("acReadInfo")->trigger();
    QVERIFY(WaitUntilIdle());
    F->Sim->Faults.RefuseWrites = {refused};
    FForm->btnClearCOMLogClick();
    F->Boxes.Clear();
    QSignalSpy requests(F->Sim.get(), &TSimulatedInstrument::RequestReceived);
    Action(write)->trigger();
    QVERIFY(WaitUntilIdle());
    // One message that does not block, naming the field and what became of the others.
    QCOMPARE(F->Boxes.Shown().size(), 1);
    QCOMPARE(F->Boxes.Shown()[0].Kind, TMessageKind::Notice);
    QCOMPARE(F->Boxes.LastText(), message);
    // Nothing of the group after it reached the instrument.
    QCOMPARE(requests.size(), writes - notSent);
    const QString last = QString::fromLatin1(requests.last().first().toByteArray());
    const int address =
        refused.toInt() ? refused.toInt() : F->Sim->Simulator().Map().SelectField(refused)->FAddress;
    QCOMPARE(last.mid(5, 4), QStringLiteral("%1").arg(address, 4, 16, QLatin1Char('0')).toUpper());
    // The log says so in words, on the refused write's own row.
    const QString field = refused.toInt() ? QStringLiteral("GRAD-2") : refused;
    QStringList noted;
    int cancelled = 0;
    for (int row = 0; row < FForm->ComLog->Count(); ++row) {
        const TComLogRow& logged = FForm->ComLog->Row(row);
        if (FForm->ComLog->Markup(row, lcRawData).contains("refused"))
            noted << logged.Field;
        cancelled += logged.Kind == TComLogKind::Cancelled ? 1 : 0;
    }
    QCOMPARE(noted, QStringList{field});
    // The degasser's log holds the frames sent: what was not sent is not in it.
    QCOMPARE(cancelled, instrument == "K5530" ? 0 : notSent);
}

QTEST_MAIN(TestPumpDegasserFailures)
#include "tst_PumpDegasserFailures.moc"
