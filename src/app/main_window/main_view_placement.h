#pragma once

#include <functional>
#include <map>

class QVBoxLayout;
class QWidget;

namespace tarnix {

struct MainViewParts;

// Where the pieces of the work area sit: the rows of the column under the
// query row in their order whichever are there, the divider's first place,
// the drawer over the column's foot, and the overlays (export banner, voice
// overlay, completions) and the elsewhere row kept clear of the drawer.
class MainViewPlacement {
public:
    // The rows of the column under the query row, top to bottom.
    enum class ColumnRow { strip, indexingBar, importLine, telemetryNotice, passBar, split };

    // The work area's view, whose size the pieces follow, and its pieces.
    MainViewPlacement(QWidget& view, MainViewParts& parts) : view_(view), parts_(parts) {}

    // Told after the drawer's height moved the insets, for what else keeps
    // clear of it.
    std::function<void()> onInsetsChanged;

    // The query row and the column under it, once built.
    void setColumn(QWidget& queryRow, QVBoxLayout& column);
    // Puts a row into its place in the column, whichever rows are there.
    void placeInColumn(ColumnRow row, QWidget& view);
    void placeOverlays();
    // Keeps the results, the picture and the elsewhere row clear of the
    // drawer after its height changed.
    void updateBottomInsets();
    void placeElsewhereRow();
    void placeDividerOnce();

private:
    QWidget& view_;
    MainViewParts& parts_;
    QWidget* queryRow_ = nullptr;
    QVBoxLayout* column_ = nullptr;
    std::map<ColumnRow, QWidget*> columnRows_;
};

} // namespace tarnix
