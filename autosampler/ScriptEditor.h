// The script editor: plain text with a gutter of line numbers (room for four digits) and a marker on the
// line a running script executes. Files dropped onto it are handed to the page to open, not pasted.
#pragma once

#include <QPlainTextEdit>

class TScriptEditor : public QPlainTextEdit
{
    Q_OBJECT
public:
    explicit TScriptEditor(QWidget* parent = nullptr);

    int GutterWidth() const;
    // Marks line `index` (from 0) as the active one; -1 removes the marker.
    void SetActiveLine(int index);
    int ActiveLine() const { return FActiveLine; }

    void PaintGutter(QPaintEvent* event);

Q_SIGNALS:
    void FileDropped(const QString& path);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void UpdateGutter(const QRect& rect, int dy);

    QWidget* FGutter;
    int FActiveLine = -1;
};
