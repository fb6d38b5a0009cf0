// "Teach Positions": the vial map, its popup, the instruction and the teach buttons, and the rack layout.
#include "autosampler/K7290Frm.h"
#include "autosampler/K7290SetPosDlg.h"
#include "autosampler/VialMap.h"
#include "autosampler/core/MotionCommands.h"
#include "comm/APPDataModule.h"
#include "util/StrUtils.h"

#include <QAction>
#include <QBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>

// Lays out the teach page: the vial map on the left and a side panel with the instructions and one
// button per fixed position. It also builds the rack popup menu once. Presses on the map go to
// VialMapMousePressed.
void TK7290Frm::CreateTeachPositionsPage()
{
    auto* layout = new QHBoxLayout(TeachPositionsPage);
    VialMap = new TVialMap(TeachPositionsPage);
    layout->addWidget(VialMap, 0, Qt::AlignTop);
    connect(VialMap, &TVialMap::MousePressed, this, &TK7290Frm::VialMapMousePressed);

    auto* side = new QWidget(TeachPositionsPage);
    side->setObjectName(QStringLiteral("AdvPanel1"));
    auto* sideLayout = new QVBoxLayout(side);
    auto* instructions = new QLabel(side);
    instructions->setObjectName(QStringLiteral("lblInstructions"));
    instructions->setTextFormat(Qt::RichText);
    instructions->setText(QStringLiteral(
        "<b><u>Instructions:</u></b><br><br>- Left-click on one of the <b><font color=\"red\">red</font></b>"
        "-colored positions<br>- in the Position Dialog you can move the axis and <br>"
        "&nbsp;&nbsp;check/change the position parameters"));
    sideLayout->addWidget(instructions);
    struct TTeachButton
    {
        const char* Name;
        const char* Caption;
        const char* DialogCaption;
        TPosType Type;
    };
    // Each entry gives a button's object name, caption, dialog title and position type.
    static constexpr std::array<TTeachButton, 5> Buttons{{
        {"Button7", "Set Start-Vial", "Rack-1: Start Position", ptStart1},
        {"Button8", "Set End-Vial", "Rack-1: End Position", ptEnd1},
        {"Button9", "Set Injection Port", "Injection Port Position", ptIP},
        {"Button10", "Set Wash Port", "Wash Port Position", ptWP},
        {"Button11", "Set Service Pos", "Needle Service Station", ptNeedleService},
    }};
    for (const TTeachButton& each : Buttons) {
        auto* button = new QPushButton(QString::fromLatin1(each.Caption), side);
        button->setObjectName(QString::fromLatin1(each.Name));
        sideLayout->addWidget(button, 0, Qt::AlignLeft);
        connect(button, &QPushButton::clicked, this,
                [this, each] { OpenTeachDialog(QString::fromLatin1(each.DialogCaption), each.Type, true); });
    }
    sideLayout->addStretch();
    layout->addWidget(side, 0, Qt::AlignTop);
    layout->addStretch();

    // Built once and reused for every popup; the "Move to Vial" caption is refreshed by clicks on
    // the map.
    pumRack = new QMenu(this);
    pumRack->setObjectName(QStringLiteral("pumRack"));
    MovetoVial1 = pumRack->addAction(QStringLiteral("Move to Vial"));
    MovetoVial1->setObjectName(QStringLiteral("MovetoVial1"));
    InitializetoHome1 = pumRack->addAction(QStringLiteral("Initialize to Home"));
    InitializetoHome1->setObjectName(QStringLiteral("InitializetoHome1"));
    connect(MovetoVial1, &QAction::triggered, this, &TK7290Frm::MovetoVial1Click);
    connect(InitializetoHome1, &QAction::triggered, this, &TK7290Frm::InitializetoHome1Click);
}

void TK7290Frm::ConfigureRacks()
{
    // With one rack the numbering of the second is left as it was.
    if (FNumRacks != 1) {
        const TVialRanges ranges = VialRanges(FRack);
        FFirstVial1 = ranges.FirstVial1;
        FLastVial1 = ranges.LastVial1;
        FFirstVial2 = ranges.FirstVial2;
        FLastVial2 = ranges.LastVial2;
        FFirstReag = ranges.FirstReag;
        FLastReag = ranges.LastReag;
    }
    // Redraws even when the numbering was kept, so the map always matches the current rack setup.
    DrawRacks();
}

void TK7290Frm::DrawRacks()
{
    // Rack rectangles come from the rack count, the rack configuration and the map's current
    // placement.
    const TRackPlacement placement = PlaceRacks(FNumRacks, FRackConfig, VialMap->Placement());
    const QList<TVialCircle> rack1 = RackVials(0, placement.Racks[0].size(), FRack[0], 0);
    QList<TVialCircle> rack2;
    // With one rack, rack 2 stays empty, and ShowRacks clears whatever it showed before.
    if (FNumRacks > 1) {
        rack2 = RackVials(1, placement.Racks[1].size(), FRack[1], RackVialCount(FRack[0]));
    }
    VialMap->ShowRacks(placement, rack1, rack2);
}

void TK7290Frm::ClearRacks()
{
    VialMap->ClearRacks();
}

void TK7290Frm::VialMapMousePressed(const TMapHit& hit, TMapButton button, QPoint globalPos)
{
    // MapClick turns what was hit and which button into flags, and they are acted on in this
    // order. The vial number is stored before the caption is refreshed, so "Move to Vial" names
    // the vial just clicked.
    const TMapClick click = MapClick(hit.Target, hit.Role, button);
    if (click.SetsVialPos)
        FVialPos = static_cast<std::uint16_t>(hit.Tag);
    if (click.RefreshesGoto)
        MovetoVial1->setText(GotoVialCaption(FVialPos));
    if (click.OpensTeach)
        OpenTeachDialog(click.Caption, click.PosType, click.ReadFirst);
    if (click.OpensPopup)
        pumRack->popup(globalPos);
}

void TK7290Frm::MovetoVial1Click()
{
    // Sends the vial picked by the last click that set one, as a four-digit string from Dec2Hex.
    SendTxCOMItem(QStringLiteral("K7180CmdsOwner_MoveToVial"), Dec2Hex(FVialPos, 4));
}

void TK7290Frm::InitializetoHome1Click()
{
    RunCommand(*FindCommand("acMoveHomeXY"));
}

void TK7290Frm::OpenTeachDialog(const QString& caption, TPosType posType, bool readFirst)
{
    if (SetPosDlg)
        return; // it is modal; a second one would take the answers from the first
    // No dialog opens without a logged-in user and an open port, the same conditions the dialog's
    // buttons need.
    if (UserState() == usNone || !PortOpen())
        return;
    auto* dialog = new TSetPosDlg(this);
    // The dialog deletes itself when closed, which nulls SetPosDlg and lets the next one open.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(caption);
    dialog->SetPosType(posType);
    if (readFirst)
        dialog->btnReadClick();
    // open() shows the dialog window-modal and returns at once, so the frame keeps running and
    // passing answers on.
    dialog->open();
}
