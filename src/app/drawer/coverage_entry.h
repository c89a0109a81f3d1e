#pragma once

#include <QWidget>
#include <functional>

class QLabel;

namespace tarnix {

class ElidedLabel;

// The entry above the drawer's stack list that opens the coverage sheet: a
// checklist symbol and "Coverage" in one line, a click or an accessibility
// press away.
class CoverageEntry final : public QWidget {
public:
    explicit CoverageEntry(QWidget* parent = nullptr);

    QLabel* const icon;
    ElidedLabel* const name;
    std::function<void()> onTap;
    // Draws the highlight behind the content while true.
    bool isCurrent = false;
    void setCurrent(bool current);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
};

} // namespace tarnix
