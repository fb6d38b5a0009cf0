#include "widgets/ComLogGrid.h"

#include "comm/ComLog.h"
#include "util/AppPaths.h"
#include "widgets/ComLogModel.h"
#include "widgets/RichTextDelegate.h"

#include <QHeaderView>
#include <QScrollBar>
#include <QSettings>
#include <QTimer>

#include <array>

namespace {

const QString SettingsGroup = QStringLiteral("OrvanServiceTool");

// Widths for a first start, wide enough for the texts the panels log.
constexpr std::array<int, ComLogColumnCount> DefaultWidths{50, 260, 45, 170, 60, 90, 80, 260, 40, 230, 260};
constexpr int MinimumWidth = 10;

QString WidthKey(int column)
{
    return QStringLiteral("Col%1").arg(column);
}

} // namespace

TComLogGrid::TComLogGrid(TComLog* log, QWidget* parent)
    : QTableView(parent), FModel(new TComLogModel(log, this))
{
    FModel->SetAnnounceDelay(ShowDelayMs);
    setItemDelegate(new TRichTextDelegate(TComLogModel::TextRole, this));
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setWordWrap(false);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    verticalHeader()->hide();
    // Fixed rows, set up before the model comes: the sections of a log that already holds rows are made
    // once at their final height, and the view never asks the delegate for a size.
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setMinimumSectionSize(RowHeight);
    verticalHeader()->setDefaultSectionSize(RowHeight);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    horizontalHeader()->setMinimumSectionSize(MinimumWidth);
    horizontalHeader()->setStretchLastSection(false);
    horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    setModel(FModel);
    RestoreColumnWidths();

    connect(verticalScrollBar(), &QScrollBar::valueChanged, this,
            [this](int value) { FAtBottom = value == verticalScrollBar()->maximum(); });
    connect(FModel, &QAbstractItemModel::rowsInserted, this, &TComLogGrid::FollowNewRows);
    // A grid opened over a log that holds rows starts at the newest one.
    if (log->Count() > 0)
        FollowNewRows();
}

TComLogGrid::~TComLogGrid()
{
    StoreColumnWidths();
}

QString TComLogGrid::SettingsFile()
{
    return AppPaths::ConfigFile(QStringLiteral("K7180ComGrid.ini"));
}

void TComLogGrid::RestoreColumnWidths()
{
    QSettings settings(SettingsFile(), QSettings::IniFormat);
    settings.beginGroup(SettingsGroup);
    for (int column = 0; column < ComLogColumnCount; ++column) {
        bool ok = false;
        const int stored = settings.value(WidthKey(column)).toInt(&ok);
        setColumnWidth(column, ok && stored >= MinimumWidth ? stored : DefaultWidths.at(column));
    }
}

void TComLogGrid::StoreColumnWidths() const
{
    QSettings settings(SettingsFile(), QSettings::IniFormat);
    settings.beginGroup(SettingsGroup);
    for (int column = 0; column < ComLogColumnCount; ++column)
        settings.setValue(WidthKey(column), columnWidth(column));
}

void TComLogGrid::FollowNewRows()
{
    // The newest row stays in sight while the user has not scrolled away from the end. One scroll per
    // pass of the event loop, however many rows came in.
    if (!FAtBottom || FFollowPending)
        return;
    FFollowPending = true;
    QTimer::singleShot(0, this, [this] {
        FFollowPending = false;
        scrollToBottom();
    });
}
