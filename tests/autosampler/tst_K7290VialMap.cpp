// The vial map inside the autosampler window against the simulated autosampler: drawn on connect and on
// a rack-configuration click, every vial reachable by its name, right click and "Move to Vial" on the
// wire, and which click opens what.
#include "autosampler/K7290Frm.h"
#include "autosampler/K7290SetPosDlg.h"
#include "autosampler/VialMap.h"
#include "comm/ComPort.h"
#include "widgets/LabeledEdit.h"

#include "../panels/PanelFixture.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>

// Each private slot is one QTest case; QTest runs init before and cleanup after every case, so
// each case gets a fresh fixture and opens its own form through Open.
class TestK7290VialMap : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void drawnOnConnectAndOnConfiguration();
    void vialsAreReachableByName();
    void rightClickAndMoveToVial();
    void clicksOpenTheTeachDialog_data();
    void clicksOpenTheTeachDialog();
    void teachDialogSendsAndHandsTheSlotBack();
    void statusColumnFollowsTheDialogsMoves();

private:
    void Open();
    QStringList Requests(const std::function<void()>& action);

    // Rebuilt by init for every case and destroyed by cleanup after it.
    std::unique_ptr<TPanelFixture> F;
    // A QPointer, so it reads null once the form is deleted by anyone.
    QPointer<TK7290Frm> FForm;
};

// Makes the C locale the default so the numbers the form shows, such as "120.0" in the teach
// dialog, read the same on every system, then builds the fixture named "K7290" the form runs
// against for this case.
void TestK7290VialMap::init()
{
    QLocale::setDefault(QLocale::c());
    F = std::make_unique<TPanelFixture>("K7290", usOrvan);
}

// The form is deleted before the fixture is reset, so it goes while the fixture it was opened
// under still exists; FForm is a QPointer, so when no form was opened or it is already gone the
// delete gets null and does nothing.
void TestK7290VialMap::cleanup()
{
    delete FForm.data();
    F.reset();
}

// Opens and connects the form as a user would; every case calls it first, and the map must still
// be empty until the connect.
void TestK7290VialMap::Open()
{
    FForm = new TK7290Frm;
    // Gives the form one fixed size in every case; the vial rectangles and the fixed click points
    // the cases use are checked against the map laid out at this size.
    FForm->resize(1280, 900);
    FForm->show();
    QVERIFY(FForm->VialMap->Vials(0).isEmpty()); // nothing drawn before the first connect
    FForm->acConnect->trigger();
    QVERIFY(APPDataModule->ComPort1->Connected());
    // The read action is enabled only once connecting has gone through, which happens later, so it
    // is polled rather than checked once.
    QTRY_VERIFY(FForm->acReadAll->isEnabled());
    // With the status poll stopped, periodic requests stay out of what Requests and the
    // teach-dialog cases record; statusColumnFollowsTheDialogsMoves starts it again on purpose.
    FForm->GetStatusTimer->stop();
    // Lets the traffic of connecting finish, so the captures a case makes begin empty.
    QVERIFY(WaitUntilIdle());
    FForm->Pager->setCurrentIndex(1);
}

// Records every request the simulator receives while action runs and until the line is idle, as
// trimmed Latin-1 text in arrival order; the spy exists before action, so nothing sent during it
// is missed.
QStringList TestK7290VialMap::Requests(const std::function<void()>& action)
{
    QSignalSpy spy(F->Sim.get(), &TSimulatedInstrument::RequestReceived);
    action();
    // QVERIFY returns from the function it sits in, which must return void; inside a lambda it can
    // be used in this QStringList function, and on failure the failure is recorded and the lines
    // caught so far are still returned.
    [&] { QVERIFY(WaitUntilIdle()); }();
    QStringList lines;
    for (const QList<QVariant>& call : spy)
        lines << QString::fromLatin1(call.at(0).toByteArray()).trimmed();
    return lines;
}

// At the starting sizes each rack holds 60 vials, 36 pixels square; vial 1 lies low in rack 1 at y
// 571, while vial 61 lies at the top of rack 2 at y 110.
void TestK7290VialMap::drawnOnConnectAndOnConfiguration()
{
    Open();
    TVialMap* map = FForm->VialMap;
    QCOMPARE(map->Vials(0).size(), 60);
    QCOMPARE(map->Vials(1).size(), 60);
    QCOMPARE(map->VialRect(1), QRect(16 + 3, 104 + 467, 36, 36));
    QCOMPARE(map->VialRect(61), QRect(216 + 3, 104 + 6, 36, 36));

    // New sizes wait for the next layout.
    FForm->FRack[1].NumX = 8;
    // Changing NumX alone redraws nothing: rack 2 keeps its 60 vials until a rack-configuration
    // click lays the map out again.
    QCOMPARE(map->Vials(1).size(), 60);
    // The vertical click lays out again: rack 2 at 8 columns now holds 40 vials, numbered on from
    // 61 to 100, so its last is 100 and FLastVial2 follows; vials shrink to 20 pixels.
    FForm->rgRackConfigVertical->click();
    QCOMPARE(FForm->FRackConfig, rcVertical);
    QCOMPARE(map->Placement().Racks[0], QRect(16, 359, 400, 254));
    QCOMPARE(map->VialRect(1).size(), QSize(20, 20));
    QCOMPARE(map->Vials(1).size(), 40);
    QCOMPARE(map->Vials(1).last().Number, 100);
    QCOMPARE(FForm->FLastVial2, 100);

    // A rack of no positions draws nothing; the other is drawn as usual.
    FForm->FRack[0].NumX = 0;
    // With rack 1 at 0 columns it gets no vials, and rack 2's numbering starts at 1 instead of 61,
    // still with 40 vials.
    FForm->rgRackConfigHorizontal->click();
    QVERIFY(map->Vials(0).isEmpty());
    QCOMPARE(map->Vials(1).first().Number, 1);
    QCOMPARE(map->Vials(1).size(), 40);

    // One rack: rack 1 alone, 300 wide at left 72.
    FForm->FRack[0].NumX = 12;
    // With FNumRacks at 1 rack 2 is hidden and gets no vials, while rack 1, back at 12 columns,
    // holds 60 again.
    FForm->FNumRacks = 1;
    FForm->rgRackConfigHorizontal->click();
    QVERIFY(!map->Placement().Rack2Visible);
    QCOMPARE(map->Placement().Racks[0], QRect(72, 104, 300, 509));
    QVERIFY(map->Vials(1).isEmpty());
    QCOMPARE(map->Vials(0).size(), 60);
}

// The map publishes one accessible child per vial plus three for the ports and the home control:
// 60 + 60 + 3 = 123.
void TestK7290VialMap::vialsAreReachableByName()
{
    Open();
    QAccessibleInterface* tray = QAccessible::queryAccessibleInterface(FForm->VialMap);
    QVERIFY(tray);
    QCOMPARE(tray->childCount(), 123);
    QStringList names;
    for (int i = 0; i < tray->childCount(); ++i)
        names << tray->child(i)->text(QAccessible::Name);
    // Found by name, because the order of the children is the interface's own.
    const qsizetype index = names.indexOf(QStringLiteral("Vial-17"));
    QVERIFY(index >= 0);
    QAccessibleInterface* vial = tray->child(int(index));
    QCOMPARE(vial->role(), QAccessible::Button);
    QCOMPARE(tray->indexOfChild(vial), int(index));
    QCOMPARE(vial->rect().size(), QSize(36, 36));
    // Hit-testing at a child's centre gives back that same child, so rect and childAt agree.
    QCOMPARE(tray->childAt(vial->rect().center().x(), vial->rect().center().y()), vial);
    for (const char* port : {"Setup: Wash Port", "Setup: Injection Port", "Initialize all Axis to Home"})
        QVERIFY(names.contains(QLatin1String(port)));

    // A redraw replaces the children; the names follow the new layout.
    FForm->rgRackConfigVertical->click();
    // The redraw keeps the rack sizes, so the count stays 123, and the same index still names
    // Vial-17, now at the vertical layout's 20-pixel size.
    QCOMPARE(tray->childCount(), 123);
    QAccessibleInterface* redrawn = tray->child(int(index));
    QCOMPARE(redrawn->text(QAccessible::Name), QStringLiteral("Vial-17"));
    QCOMPARE(redrawn->rect().size(), QSize(20, 20));
}

// Covers what MovetoVial1 sends before and after a vial is picked, the popup on a right click, and
// which mouse button picks what.
void TestK7290VialMap::rightClickAndMoveToVial()
{
    Open();
    TVialMap* map = FForm->VialMap;
    QCOMPARE(FForm->MovetoVial1->text(), QStringLiteral("Move to Vial"));
    // Before any vial is picked the action keeps its plain caption and still sends one frame.
    QCOMPARE(Requests([&] { FForm->MovetoVial1->trigger(); }), QStringList{":0F0601CF0000??"});

    // A right click on vial 17 picks it, retitles the action and shows the pumRack popup; the
    // popup is closed so it takes no later clicks, and the action then sends a frame that differs
    // from the one before.
    QTest::mouseClick(map, Qt::RightButton, {}, map->VialRect(17).center());
    QCOMPARE(FForm->FVialPos, 17);
    QCOMPARE(FForm->MovetoVial1->text(), QStringLiteral("Goto Vial-17"));
    QTRY_VERIFY(FForm->pumRack->isVisible());
    FForm->pumRack->close();
    QCOMPARE(Requests([&] { FForm->MovetoVial1->trigger(); }), QStringList{":0F0601CF0011??"});
    QCOMPARE(Requests([&] { FForm->InitializetoHome1->trigger(); }), QStringList{":0F0601CC0000??"});

    // Left on an ordinary vial only refreshes the caption with the number picked before; middle on a
    // red vial picks it; right on the wash port picks 998 without a popup.
    QTest::mouseClick(map, Qt::LeftButton, {}, map->VialRect(30).center());
    QCOMPARE(FForm->FVialPos, 17);
    // Vial 30 is no rack end, so unlike vials 1, 60, 61 and 120 in clicksOpenTheTeachDialog its
    // left click opens no modal teach dialog.
    QVERIFY(QApplication::activeModalWidget() == nullptr);
    QTest::mouseClick(map, Qt::MiddleButton, {}, map->VialRect(60).center());
    QCOMPARE(FForm->FVialPos, 60);
    QCOMPARE(FForm->MovetoVial1->text(), QStringLiteral("Goto Vial-60"));
    QVERIFY(!FForm->pumRack->isVisible());
    // The wash port's point, the same one the teach-dialog rows click.
    QTest::mouseClick(map, Qt::RightButton, {}, QPoint(485, 122));
    QCOMPARE(FForm->FVialPos, 998);
    QVERIFY(!FForm->pumRack->isVisible());
    QCOMPARE(Requests([&] { FForm->MovetoVial1->trigger(); }), QStringList{":0F0601CF03E6??"});
}

// One row per click target; reads lists the Field of each item queued for sending after the click,
// in order.
void TestK7290VialMap::clicksOpenTheTeachDialog_data()
{
    QTest::addColumn<QString>("what"); // a vial number, a port's point or a button's name
    QTest::addColumn<QString>("caption");
    QTest::addColumn<int>("posType");
    QTest::addColumn<QStringList>("reads");
    const QStringList rack1{"u16_Rack1_Start_X", "u16_Rack1_Start_Y", "u32_Rack1_Depth_NI",
                            "u32_Rack1_Depth_NA"};
    QTest::newRow("vial 1") << "1"
                            << "Rack-1: Start Position" << int(ptStart1) << rack1;
    QTest::newRow("vial 60") << "60"
                             << "Rack-1: End Position" << int(ptEnd1)
                             << QStringList{"u16_Rack1_End_X", "u16_Rack1_End_Y", "u32_Rack1_Depth_NI",
                                            "u32_Rack1_Depth_NA"};
    QTest::newRow("vial 61") << "61"
                             << "Rack-2: Start Position" << int(ptStart2)
                             << QStringList{"u16_Rack2_Start_X", "u16_Rack2_Start_Y", "u32_Rack2_Depth_NI",
                                            "u32_Rack2_Depth_NA"};
    QTest::newRow("vial 120") << "120"
                              << "Rack-2: End Position" << int(ptEnd2)
                              << QStringList{"u16_Rack2_End_X", "u16_Rack2_End_Y", "u32_Rack2_Depth_NI",
                                             "u32_Rack2_Depth_NA"};
    // Read first: the X/Y registers are read twice.
    QTest::newRow("wash port") << "485,122"
                               << "Wash Port Position" << int(ptWP)
                               << QStringList{"u16_WPort_PosX", "u16_WPort_PosY",     "u16_WPort_PosX",
                                              "u16_WPort_PosY", "u32_WPort_Depth_NI", "u32_WPort_Depth_NA"};
    QTest::newRow("injection port") << "485,590"
                                    << "Injection Port Position" << int(ptIP)
                                    << QStringList{"u16_IPort_PosX",     "u16_IPort_PosY",
                                                   "u16_IPort_PosX",     "u16_IPort_PosY",
                                                   "u32_IPort_Depth_NI", "u32_IPort_Depth_NA"};
    // Clicked on the map, the service station reads X and Y once; through Button11 they are read
    // twice, like the ports.
    QTest::newRow("service station") << "419,629"
                                     << "Needle Service Station" << int(ptNeedleService)
                                     << QStringList{"u16_VPos_PosX", "u16_VPos_PosY", "u32_VPos_Depth_NI",
                                                    "u32_VPos_Depth_NA"};
    QTest::newRow("Set End-Vial") << "Button8"
                                  << "Rack-1: End Position" << int(ptEnd1)
                                  << QStringList{"u16_Rack1_End_X",    "u16_Rack1_End_Y",
                                                 "u16_Rack1_End_X",    "u16_Rack1_End_Y",
                                                 "u32_Rack1_Depth_NI", "u32_Rack1_Depth_NA"};
    QTest::newRow("Set Service Pos") << "Button11"
                                     << "Needle Service Station" << int(ptNeedleService)
                                     << QStringList{"u16_VPos_PosX",     "u16_VPos_PosY",
                                                    "u16_VPos_PosX",     "u16_VPos_PosY",
                                                    "u32_VPos_Depth_NI", "u32_VPos_Depth_NA"};
}

void TestK7290VialMap::clicksOpenTheTeachDialog()
{
    QFETCH(QString, what);
    QFETCH(QString, caption);
    QFETCH(int, posType);
    QFETCH(QStringList, reads);
    Open();
    TVialMap* map = FForm->VialMap;
    QStringList fields;
    // OnTxItem is called for each item queued for sending; collecting its Field gives the order of
    // the reads the dialog starts.
    APPDataModule->OnTxItem = [&fields](const TComQueueItemPtr& item) { fields << item->Field; };
    // Names starting with Button are push buttons found by object name; text with a comma is a map
    // point given as x,y; anything else is a vial number clicked at the centre of its rectangle.
    if (what.startsWith(QLatin1String("Button"))) {
        FForm->findChild<QPushButton*>(what)->click();
    } else {
        const QPoint point = what.contains(',')
                                 ? QPoint(what.section(',', 0, 0).toInt(), what.section(',', 1).toInt())
                                 : map->VialRect(what.toInt()).center();
        QTest::mouseClick(map, Qt::LeftButton, {}, point);
    }
    // SetPosDlg is set as soon as the click returns, though the dialog is modal, so it is shown
    // without a blocking exec and the case can go on to inspect it.
    QVERIFY(SetPosDlg);
    QCOMPARE(SetPosDlg->windowTitle(), caption);
    QCOMPARE(SetPosDlg->PosType(), posType);
    QVERIFY(SetPosDlg->isModal());
    // The reads must all have been queued before the recorded fields are compared.
    QVERIFY(WaitUntilIdle());
    QCOMPARE(fields, reads);
    SetPosDlg->reject();
    // The dialog goes away only some time after reject, so the pointer is polled until it clears.
    QTRY_VERIFY(!SetPosDlg);
}

void TestK7290VialMap::teachDialogSendsAndHandsTheSlotBack()
{
    Open();
    // The service station as the simulator holds it: X 120.0, Y 5.0, depths 20.0 and 5.0 mm.
    const int loggedBefore = FForm->ComLog->Count();
    QTest::mouseClick(FForm->VialMap, Qt::LeftButton, {}, QPoint(419, 629));
    QPointer<TSetPosDlg> dialog = SetPosDlg;
    QVERIFY(dialog);
    QVERIFY(WaitUntilIdle());
    QCOMPARE(dialog->EPosX->Text(), QStringLiteral("120.0"));
    QCOMPARE(dialog->EPosY->Text(), QStringLiteral("5.0"));
    QCOMPARE(dialog->EDepthNI->Text(), QStringLiteral("20.0"));
    QCOMPARE(dialog->EDepthNA->Text(), QStringLiteral("5.0"));
    QVERIFY(!dialog->IsTimeOut);
    // The frames it sent and their answers are in the panel's log.
    QCOMPARE(FForm->ComLog->Count(), loggedBefore + 8);

    // Clicks a dialog button found by object name and returns the requests the simulator received
    // because of it.
    const auto click = [&](const char* name) {
        return Requests([&] { dialog->findChild<QPushButton*>(QLatin1String(name))->click(); });
    };
    dialog->EPosX->SetText(QStringLiteral("100.0"));
    dialog->EPosY->SetText(QStringLiteral("20.0"));
    dialog->EDepthNI->SetText(QStringLiteral("60.0"));
    // Each button's frames are compared in full and in order, so a change in register, value or
    // order shows up.
    QCOMPARE(click("btnMove"), (QStringList{":0F06019923BE??", ":0F06019A0726??", ":0F0601C70000??"}));
    QCOMPARE(click("BitBtn5"), (QStringList{":0F0601990003??", ":0F06019AAFFE??", ":0F0601C60002??"}));
    QCOMPARE(click("BitBtn4"), QStringList{":0F0601C50001??"});
    QCOMPARE(click("btnHome"), QStringList{":0F0601CC0000??"});
    // Written depths come back on the next read.
    QCOMPARE(click("BitBtn1").size(), 2);
    dialog->EDepthNI->SetText(QStringLiteral("0.0"));
    click("BitBtn2");
    QCOMPARE(dialog->EDepthNI->Text(), QStringLiteral("60.0"));

    // A position that does not fit X is refused before anything goes out.
    dialog->EPosX->SetText(QStringLiteral("999.0"));
    // With X at 999.0 btnWrite sends nothing at all, and the message box the fixture records names
    // the X-axis field.
    QVERIFY(click("btnWrite").isEmpty());
    QVERIFY(F->Boxes.LastText().contains(QStringLiteral("Position (X-Axis)")));

    // Answers still on their way when it closes are logged and reach nobody: they were the dialog's.
    dialog->findChild<QPushButton*>(QStringLiteral("btnRead"))->click();
    dialog->findChild<QPushButton*>(QStringLiteral("btnClose"))->click();
    QTRY_VERIFY(!dialog);
    QVERIFY(WaitUntilIdle());
    // Counts log rows for the PosY register: one request and one answer for the read made on
    // opening and for btnRead, 2 + 2 = 4.
    int answersLogged = 0;
    for (int row = 0; row < FForm->ComLog->Count(); ++row) {
        if (FForm->ComLog->Row(row).Field == QLatin1String("u16_VPos_PosY"))
            ++answersLogged;
    }
    QCOMPARE(answersLogged, 4); // two reads sent and both answers logged
}

void TestK7290VialMap::statusColumnFollowsTheDialogsMoves()
{
    Open();
    QTest::mouseClick(FForm->VialMap, Qt::LeftButton, {}, QPoint(419, 629)); // the service station
    QPointer<TSetPosDlg> dialog = SetPosDlg;
    QVERIFY(dialog);
    QVERIFY(WaitUntilIdle());
    // The axis field starts at 0.0, so the 30.0 below can only come from a poll after the move.
    QCOMPARE(FForm->EPosXAxis->Text(), QStringLiteral("0.0"));
    // The poll starts only after the dialog is open, so it runs while the dialog holds the answer
    // slot.
    FForm->GetStatusTimer->start();
    dialog->EPosX->SetText(QStringLiteral("30.0"));
    dialog->findChild<QPushButton*>(QStringLiteral("btnMove"))->click();
    // The panel's poll still reaches the panel while the dialog holds the answer slot; the dialog's
    // own reads still reach the dialog.
    QTRY_COMPARE_WITH_TIMEOUT(FForm->EPosXAxis->Text(), QStringLiteral("30.0"), 15000);
    QVERIFY(dialog);
    dialog->EPosX->SetText(QStringLiteral("0.0"));
    dialog->findChild<QPushButton*>(QStringLiteral("btnRead"))->click();
    // The dialog's own read brings 120.0, the stored service-station X, not the 30.0 the axis
    // moved to, so that answer reached the dialog and not the panel.
    QTRY_COMPARE(dialog->EPosX->Text(), QStringLiteral("120.0"));
    dialog->reject();
    QTRY_VERIFY(!dialog);
}

// QTEST_MAIN builds a QApplication, which the widgets need.
QTEST_MAIN(TestK7290VialMap)
#include "tst_K7290VialMap.moc"
