// The vial map's arithmetic: where the racks go, where each vial sits, its number and colour, and what a
// click on the map selects.
#include "autosampler/core/VialMapLayout.h"

#include <QTest>

// The three enums are table columns below; QTest::addColumn and QFETCH can only carry types
// declared to the meta-type system.
Q_DECLARE_METATYPE(TVialRole)
Q_DECLARE_METATYPE(TMapTarget)
Q_DECLARE_METATYPE(TMapButton)

namespace {

// Only the two counts are set and every other field keeps its default, so each row shows what the
// layout makes of the vial grid alone.
TRackDefine Rack(std::int32_t numX, std::int32_t numY)
{
    TRackDefine rack;
    rack.NumX = numX;
    rack.NumY = numY;
    return rack;
}

// A linear search that returns the first vial with that number, or nullptr when there is none. The
// pointer points into `vials` and stays valid only while that list lives.
const TVialCircle* FindVial(const QList<TVialCircle>& vials, std::int32_t number)
{
    for (const TVialCircle& vial : vials) {
        if (vial.Number == number)
            return &vial;
    }
    return nullptr;
}

} // namespace

class TestVialMapLayout : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void rackPlacement();
    void vials_data();
    void vials();
    void emptyRacks_data();
    void emptyRacks();
    void clicks_data();
    void clicks();
};

// Each call after the first takes the result of the call before it. The one-rack and zero-rack
// cases therefore depend on the vertical layout having run first.
void TestVialMapLayout::rackPlacement()
{
    TRackPlacement start;
    start.Racks = {DefaultRack1Rect, DefaultRack2Rect};

    // The two racks sit side by side. Each is 200 wide, and together they span the 400 pixels from
    // x 16 to 416, both 509 high from y 104.
    const TRackPlacement horizontal = PlaceRacks(2, rcHorizontal, start);
    QVERIFY(horizontal.Rack2Visible);
    QCOMPARE(horizontal.Racks[0], QRect(16, 104, 200, 509));
    QCOMPARE(horizontal.Racks[1], QRect(216, 104, 200, 509));

    // The racks are stacked, with rack 2 above rack 1. Rack 2 covers y 104 to 357, and rack 1
    // starts at 359, so row 358 lies between them.
    const TRackPlacement vertical = PlaceRacks(2, rcVertical, start);
    QCOMPARE(vertical.Racks[0], QRect(16, 359, 400, 254));
    QCOMPARE(vertical.Racks[1], QRect(16, 104, 400, 254));

    // One rack keeps rack 1's top and height from the layout before.
    const TRackPlacement one = PlaceRacks(1, rcHorizontal, vertical);
    QVERIFY(!one.Rack2Visible);
    // This rack is 300 wide from x 72, narrower than the 400 the pair spans.
    QCOMPARE(one.Racks[0], QRect(72, 359, 300, 254));

    // Zero racks are placed as two.
    const TRackPlacement zero = PlaceRacks(0, rcHorizontal, one);
    QVERIFY(zero.Rack2Visible);
    // Only rack 2 is checked: it comes back as DefaultRack2Rect although the rectangles passed in
    // were the one-rack layout.
    QCOMPARE(zero.Racks[1], DefaultRack2Rect);
}

void TestVialMapLayout::vials_data()
{
    QTest::addColumn<int>("rackIndex");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("numX");
    QTest::addColumn<int>("numY");
    QTest::addColumn<int>("offset");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("number");
    QTest::addColumn<QRect>("rect");
    QTest::addColumn<TVialRole>("role");

    // The expected rectangles follow q = min(round((height - 20) / NumX), round((width - 20) /
    // NumY)), gy = round((height - NumX*q - 5) / NumX) and gx = round((width - NumY*q - 5) /
    // NumY). For 509 x 200 with a 12 x 5 grid: min(round(489/12), 180/5), round(72/12),
    // round(15/5).
    const QSize tall(200, 509);
    // q 36, gaps 6 and 3.
    QTest::newRow("rack 1 vial 1 bottom left")
        << 0 << tall << 12 << 5 << 0 << 60 << 1 << QRect(3, 467, 36, 36) << TVialRole::Start1;
    // The NumY vials of a row run along x, so vial 5 is at 3 + 4 * (36 + 3) = 159.
    QTest::newRow("rack 1 vial 5 ends the bottom row")
        << 0 << tall << 12 << 5 << 0 << 60 << 5 << QRect(159, 467, 36, 36) << TVialRole::Ordinary;
    // Rack 1 counts its rows upward, so vial 6 starts row 2 at y = 467 - (36 + 6) = 425.
    QTest::newRow("rack 1 vial 6 one row up")
        << 0 << tall << 12 << 5 << 0 << 60 << 6 << QRect(3, 425, 36, 36) << TVialRole::Ordinary;
    // Eleven rows above the bottom row: 467 - 11 * 42 = 5. That is one pixel less than the 6-pixel
    // gap rack 2 keeps at its top.
    QTest::newRow("rack 1 vial 60 top right")
        << 0 << tall << 12 << 5 << 0 << 60 << 60 << QRect(159, 5, 36, 36) << TVialRole::End1;
    // Rack 2 counts from the top down, so its first vial sits at y = gy = 6 and its numbers
    // continue after `offset`.
    QTest::newRow("rack 2 vial 61 top left")
        << 1 << tall << 12 << 5 << 60 << 60 << 61 << QRect(3, 6, 36, 36) << TVialRole::Start2;
    // 6 + 11 * 42 = 468, so rack 2's grid lies one pixel lower than rack 1's.
    QTest::newRow("rack 2 vial 120 bottom right")
        << 1 << tall << 12 << 5 << 60 << 60 << 120 << QRect(159, 468, 36, 36) << TVialRole::End2;
    // With 8 rows q stays 36, because round(489/8) = 61 is the larger term. gy grows to round((509
    // - 288 - 5) / 8) = 27. Vial 100 is the 40th vial of rack 2 and the last of row 8.
    QTest::newRow("rack 2 of 8 x 5 ends red at 100")
        << 1 << tall << 8 << 5 << 60 << 40 << 100 << QRect(159, 27 + 7 * (36 + 27), 36, 36)
        << TVialRole::End2;
    // Vertical: q = min(round(234 / 12), round(380 / 5)) = 20, gy = round(9 / 12) = 1, gx = round(295 / 5).
    QTest::newRow("vertical rack 1 vial 1")
        << 0 << QSize(400, 254) << 12 << 5 << 0 << 60 << 1 << QRect(59, 233, 20, 20) << TVialRole::Start1;
    // One rack, 300 wide: q = min(41, 56), gy = 1, gx = round(90 / 5).
    QTest::newRow("one rack vial 2") << 0 << QSize(300, 509) << 12 << 5 << 0 << 60 << 2
                                     << QRect(18 + 41 + 18, 509 - 1 - 41, 41, 41) << TVialRole::Ordinary;
}

// Each row builds one rack and checks its size, its number range offset + 1 to offset + count, one
// vial's rectangle and role, and the number of red vials.
void TestVialMapLayout::vials()
{
    QFETCH(int, rackIndex);
    QFETCH(QSize, size);
    QFETCH(int, numX);
    QFETCH(int, numY);
    QFETCH(int, offset);
    QFETCH(int, count);
    QFETCH(int, number);
    QFETCH(QRect, rect);
    QFETCH(TVialRole, role);

    const QList<TVialCircle> vials = RackVials(rackIndex, size, Rack(numX, numY), offset);
    QCOMPARE(vials.size(), count);
    // QCOMPARE returns from the test when it fails, so first() and last() are only reached once
    // the list is known to hold `count` vials.
    QCOMPARE(vials.first().Number, offset + 1);
    QCOMPARE(vials.last().Number, offset + count);
    const TVialCircle* vial = FindVial(vials, number);
    QVERIFY(vial);
    QCOMPARE(vial->Rect, rect);
    QCOMPARE(vial->Role, role);
    // Every rack in the table, whatever its grid or offset, must hold exactly two red vials.
    int red = 0;
    for (const TVialCircle& each : vials)
        red += each.Red() ? 1 : 0;
    QCOMPARE(red, 2);
}

void TestVialMapLayout::emptyRacks_data()
{
    QTest::addColumn<int>("numX");
    QTest::addColumn<int>("numY");
    QTest::newRow("0 x 5") << 0 << 5;
    QTest::newRow("12 x 0") << 12 << 0;
    QTest::newRow("0 x 0") << 0 << 0;
    QTest::newRow("negative") << -3 << 5;
    // Vials below a pixel cannot be drawn or clicked.
    QTest::newRow("65535 x 65535") << 65535 << 65535;
}

// Each grid must give no vials for either rack, whether the offset is 0 or 60. For 65535 x 65535,
// q = min(round(489 / 65535), round(180 / 65535)) = 0.
void TestVialMapLayout::emptyRacks()
{
    QFETCH(int, numX);
    QFETCH(int, numY);
    QVERIFY(RackVials(0, QSize(200, 509), Rack(numX, numY), 0).isEmpty());
    QVERIFY(RackVials(1, QSize(200, 509), Rack(numX, numY), 60).isEmpty());
}

void TestVialMapLayout::clicks_data()
{
    QTest::addColumn<TMapTarget>("target");
    QTest::addColumn<TVialRole>("role");
    QTest::addColumn<TMapButton>("button");
    QTest::addColumn<QString>("caption"); // empty: no teach dialog
    QTest::addColumn<int>("posType");
    QTest::addColumn<bool>("readFirst");
    QTest::addColumn<bool>("setsVialPos");
    QTest::addColumn<bool>("refreshesGoto");
    QTest::addColumn<bool>("popup");

    using T = TMapTarget;
    using R = TVialRole;
    using B = TMapButton;
    // An empty caption marks a click that opens no teach dialog. posType is then 0 and is not
    // compared.
    const QString none;
    // A left click on any Start or End vial only opens that position's teach dialog: nothing is
    // read first, goto is not refreshed and no popup opens.
    QTest::newRow("start 1 left") << T::Vial << R::Start1 << B::Left << "Rack-1: Start Position"
                                  << int(ptStart1) << false << false << false << false;
    QTest::newRow("end 1 left") << T::Vial << R::End1 << B::Left << "Rack-1: End Position" << int(ptEnd1)
                                << false << false << false << false;
    QTest::newRow("start 2 left") << T::Vial << R::Start2 << B::Left << "Rack-2: Start Position"
                                  << int(ptStart2) << false << false << false << false;
    QTest::newRow("end 2 left") << T::Vial << R::End2 << B::Left << "Rack-2: End Position" << int(ptEnd2)
                                << false << false << false << false;
    // A right click on a vial, whether End2 or ordinary, sets the vial position, refreshes goto
    // and opens the popup.
    QTest::newRow("end 2 right") << T::Vial << R::End2 << B::Right << none << 0 << false << true << true
                                 << true;
    // A middle click sets the position on a Start1 vial but not on an ordinary one. Both refresh
    // goto, and neither opens the popup.
    QTest::newRow("start 1 middle") << T::Vial << R::Start1 << B::Middle << none << 0 << false << true << true
                                    << false;
    // A left click on an ordinary vial opens no dialog and only refreshes goto.
    QTest::newRow("ordinary left") << T::Vial << R::Ordinary << B::Left << none << 0 << false << false << true
                                   << false;
    QTest::newRow("ordinary right") << T::Vial << R::Ordinary << B::Right << none << 0 << false << true
                                    << true << true;
    QTest::newRow("ordinary middle") << T::Vial << R::Ordinary << B::Middle << none << 0 << false << false
                                     << true << false;
    // The wash and injection port dialogs read the position before opening; the service station's
    // dialog does not.
    QTest::newRow("wash left") << T::WashPort << R::Ordinary << B::Left << "Wash Port Position" << int(ptWP)
                               << true << false << false << false;
    // A right click on the wash port or the service station sets the position and refreshes goto,
    // but opens no popup.
    QTest::newRow("wash right") << T::WashPort << R::Ordinary << B::Right << none << 0 << false << true
                                << true << false;
    QTest::newRow("injection left") << T::InjectionPort << R::Ordinary << B::Left << "Injection Port Position"
                                    << int(ptIP) << true << false << false << false;
    QTest::newRow("service left") << T::ServiceStation << R::Ordinary << B::Left << "Needle Service Station"
                                  << int(ptNeedleService) << false << false << false << false;
    QTest::newRow("service right") << T::ServiceStation << R::Ordinary << B::Right << none << 0 << false
                                   << true << true << false;
    // A click on no target changes nothing.
    QTest::newRow("nothing") << T::None << R::Ordinary << B::Left << none << 0 << false << false << false
                             << false;
}

void TestVialMapLayout::clicks()
{
    QFETCH(TMapTarget, target);
    QFETCH(TVialRole, role);
    QFETCH(TMapButton, button);
    QFETCH(QString, caption);
    QFETCH(int, posType);
    QFETCH(bool, readFirst);
    QFETCH(bool, setsVialPos);
    QFETCH(bool, refreshesGoto);
    QFETCH(bool, popup);

    const TMapClick click = MapClick(target, role, button);
    // OpensTeach is expected exactly when the row gives a caption.
    QCOMPARE(click.OpensTeach, !caption.isEmpty());
    QCOMPARE(click.Caption, caption);
    // PosType is checked only when a dialog opens.
    if (click.OpensTeach)
        QCOMPARE(int(click.PosType), posType);
    QCOMPARE(click.ReadFirst, readFirst);
    QCOMPARE(click.SetsVialPos, setsVialPos);
    QCOMPARE(click.RefreshesGoto, refreshesGoto);
    QCOMPARE(click.OpensPopup, popup);
    // This check does not depend on the row's data and repeats once per row.
    QCOMPARE(GotoVialCaption(17), QStringLiteral("Goto Vial-17"));
}

QTEST_GUILESS_MAIN(TestVialMapLayout)
#include "tst_VialMapLayout.moc"
