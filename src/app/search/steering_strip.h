#pragma once

#include <QString>
#include <QWidget>
#include <functional>
#include <vector>

#include "app/kit/hover_view.h"
#include "domain/search/steering.h"

class QHBoxLayout;
class QLabel;
class QPushButton;

namespace tarnix {

// One refinement as a rounded chip: its phrase and the shots it keeps. A
// click counts when the button goes up inside the chip.
class SteerChip final : public HoverView {
public:
    // The chip of a steer, named by the title given.
    SteerChip(const Steer& steer, const QString& title, QWidget* parent = nullptr);

    std::function<void()> onTap;
    QLabel* const text;
    bool pressed = false;

protected:
    void hoverChanged() override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
};

// The bar over the results that helps narrow a search: a summary of the
// results, a chip for each refinement offered, and the "+ filter" menu at
// its right. It shows what it is given; a chip pressed hands its steer to
// the owner.
class SteeringStrip final : public QWidget {
public:
    explicit SteeringStrip(QWidget* parent = nullptr);

    std::function<void(const Steer&)> onSteer;
    QPushButton* const more;
    QLabel* const summary;
    QWidget* const chips;
    // False while the query is empty; the owner hides the summary with it.
    bool showsSummary = true;

    using QWidget::update;
    void update(const QString& summaryText, const std::vector<Steer>& steers);
    std::vector<SteerChip*> chipViews() const;

private:
    QHBoxLayout* chipRow_;
};

} // namespace tarnix
