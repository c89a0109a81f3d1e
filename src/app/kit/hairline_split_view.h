#pragma once

#include <QSplitter>

namespace tarnix {

// A split view whose divider is wide to grab, 12 pixels, yet drawn as a
// one-pixel hairline, and which has no divider at all while one of its
// panes is hidden. It tells its owner whether the user is dragging the
// divider, so that a resize by the user can be told from one by the window
// or by code.
class HairlineSplitView final : public QSplitter {
public:
    explicit HairlineSplitView(Qt::Orientation orientation, QWidget* parent = nullptr);

    // True from the press on a divider until the mouse button goes up.
    bool isDraggingDivider = false;

    QColor dividerColor() const;
    // 12, or 0 as soon as a pane is hidden.
    int dividerThickness() const;

protected:
    QSplitterHandle* createHandle() override;
    void childEvent(QChildEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void updateThickness();
};

} // namespace tarnix
