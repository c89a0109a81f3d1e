#pragma once

#include <QButtonGroup>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <vector>

class QMenu;
class QToolButton;

namespace tarnix {

// A row of buttons of which one at most is selected, as the window
// toolbar's area and browse controls are.
class SegmentedControl final : public QWidget {
public:
    // Each segment at least the width given, when one is.
    SegmentedControl(const QStringList& labels, int segmentWidth = 0, QWidget* parent = nullptr);

    // -1 when none is.
    int selectedSegment() const;
    void setSelectedSegment(int index);
    int segmentCount() const { return int(segments_.size()); }
    QToolButton& segment(int index) const { return *segments_.at(std::size_t(index)); }
    // The segment also opens the menu, from a small indicator.
    void setMenu(int index, QMenu* menu);

    // Told when the user picks a segment, with its index.
    std::function<void(int)> onChosen;

private:
    QButtonGroup group_;
    std::vector<QToolButton*> segments_;
};

} // namespace tarnix
