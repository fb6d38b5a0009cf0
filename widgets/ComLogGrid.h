// Stand-in for the panels' ComLogGrid (a TAdvStringGrid with inline markup): a table view over a TComLog
// with 11 columns, rows 36 pixels high (two lines of text) and rich-text cells. Column widths are shared by
// every log grid through K7180ComGrid.ini in the settings folder (group "OrvanServiceTool", keys Col0 to
// Col10): a grid starts with the widths last stored and stores its own when it is destroyed.
#pragma once

#include <QTableView>

class TComLog;
class TComLogModel;

class TComLogGrid : public QTableView
{
    Q_OBJECT
public:
    static constexpr int RowHeight = 36;
    // New rows are shown together, at most this often: every showing repaints the visible cells.
    static constexpr int ShowDelayMs = 100;

    explicit TComLogGrid(TComLog* log, QWidget* parent = nullptr);
    ~TComLogGrid() override;

    TComLogModel* LogModel() const { return FModel; }

    void RestoreColumnWidths();
    void StoreColumnWidths() const;
    static QString SettingsFile(); // AppPaths::ConfigFile("K7180ComGrid.ini")

private:
    void FollowNewRows();

    TComLogModel* FModel;
    bool FAtBottom = true;
    bool FFollowPending = false;
};
