/*
 * Switches the drawer's state at once and, for a toggle, plays a height animation over the
 * finished switch. Both ways in go through setExpanded, which ends a running animation first, so
 * one at most drives the shown height.
 */
#include "app/main_window/main_view_drawer.h"

#include <QVariantAnimation>

#include "app/drawer/drawer_controller.h"
#include "app/kit/theme.h"

namespace tarnix {

namespace {

constexpr int toggleMilliseconds = 300;

} // namespace

bool MainViewDrawer::expanded() const { return drawer_ != nullptr && drawer_->state.isExpanded(); }

void MainViewDrawer::setExpanded(bool expanded) {
    if (drawer_ == nullptr || drawer_->state.isExpanded() == expanded) return;
    // Deleted as it stops; the drawer takes its own height at once.
    if (growing_) growing_->stop();
    // An animation stopped early never emits finished, so its shown height is cleared here.
    drawer_->heights.shown.reset();
    if (restoreLayout) restoreLayout();
    // Leaving it may have put the drawer as asked already.
    if (drawer_->state.isExpanded() != expanded) drawer_->applyExpanded(expanded);
    if (onExpanded) onExpanded(expanded);
}

void MainViewDrawer::toggle() {
    if (drawer_ == nullptr) return;
    // Read before the switch: toggled back at 150 on the way from 40 to 240, the drawer starts
    // shutting from 150.
    const int from = drawer_->height();
    setExpanded(!expanded());
    const int to = drawer_->heights.drawer;
    // The switch is already complete here, so returning leaves the drawer at its end height.
    if (Theme::reduceMotion() || from == to || !drawer_->isVisible()) return;
    auto* growing = new QVariantAnimation(drawer_);
    growing->setDuration(toggleMilliseconds);
    growing->setEasingCurve(Theme::curve());
    growing->setStartValue(from);
    growing->setEndValue(to);
    DrawerController* drawer = drawer_;
    QObject::connect(growing, &QVariantAnimation::valueChanged, drawer, [drawer](const QVariant& height) {
        drawer->heights.shown = height.toInt();
        drawer->invalidateLayout();
    });
    QObject::connect(growing, &QVariantAnimation::finished, drawer, [drawer] {
        drawer->heights.shown.reset();
        drawer->invalidateLayout();
    });
    // Holds the old height until the first step; otherwise the drawer could flash at its new one.
    drawer->heights.shown = from;
    drawer->invalidateLayout();
    growing->start(QAbstractAnimation::DeleteWhenStopped);
    growing_ = growing;
}

} // namespace tarnix
