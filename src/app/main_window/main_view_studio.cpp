// The work area's side of the studio's changes as the fan-out tells them
// (the usage notice, the stacks), the grid's stacked badges and the wiring
// of the controls that change the project.

#include <QApplication>
#include <QCheckBox>
#include <QMainWindow>
#include <QPushButton>
#include <unordered_set>

#include "app/drawer/drawer_controller.h"
#include "app/kit/hairline_split_view.h"
#include "app/kit/library_readings.h"
#include "app/library/elsewhere_row.h"
#include "app/main_window/main_view_controller.h"
#include "app/search/results_grid_controller.h"
#include "app/search/search_flow.h"
#include "app/settings/telemetry_views.h"
#include "app/viewer/viewer_controller.h"
#include "core/diagnostics/usage_sending.h"
#include "core/stacks/stack_commands.h"
#include "core/stacks/stack_item.h"

namespace tarnix {

void MainViewController::runSearch(bool force) {
    if (flows.search) flows.search->runSearch(force);
}

void MainViewController::refreshStacked() {
    if (parts.drawer == nullptr || parts.grid == nullptr) return;
    std::vector<StackID> stacks;
    for (const Stack& stack : parts.drawer->state.stacks()) stacks.push_back(stack.id);
    studio.call(
        *parts.grid,
        [stacks](Studio& service) {
            std::unordered_set<ShotID> shots;
            for (StackID stack : stacks)
                for (const Range& range : emptyOnFailure([&] { return ranges(service, stack); }))
                    shots.insert(range.shotID);
            return shots;
        },
        [this](std::unordered_set<ShotID> shots) { parts.grid->setStacked(std::move(shots)); });
}

bool MainViewController::inMainWindow() const { return qobject_cast<const QMainWindow*>(window()) != nullptr; }

namespace {

// Runs `calm` once, as soon as no mouse button is held and the pointer is
// not over `area`: at once when that is so already, else at the first move,
// release or leave that makes it so. Gone with `area`.
class WhenPointerLeaves final : public QObject {
public:
    static void run(QWidget& area, std::function<void()> calm) {
        auto* watcher = new WhenPointerLeaves(area, std::move(calm));
        if (!watcher->ranIfCalm()) qApp->installEventFilter(watcher);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        switch (event->type()) {
        case QEvent::MouseMove:
        case QEvent::MouseButtonRelease:
        case QEvent::Leave:
        case QEvent::WindowDeactivate:
            ranIfCalm();
            break;
        default:
            break;
        }
        return false;
    }

private:
    WhenPointerLeaves(QWidget& area, std::function<void()> calm)
        : QObject(&area), area_(area), calm_(std::move(calm)) {}

    bool ranIfCalm() {
        if (!calm_ || QApplication::mouseButtons() != Qt::NoButton || area_.underMouse()) return false;
        const std::function<void()> calm = std::move(calm_);
        calm_ = nullptr;
        deleteLater();
        calm();
        return true;
    }

    QWidget& area_;
    std::function<void()> calm_;
};

} // namespace

void MainViewController::telemetryNoticeDue() {
    studio.call(
        *this, [](Studio& service) { return telemetry(service); },
        [this](const TelemetrySettings& settings) {
            if (settings.shown) return;
            parts.telemetryNotice->usage->setChecked(settings.usage);
            parts.telemetryNotice->crashes->setChecked(settings.crashes);
            // The notice pushes the results and the viewer down: it waits
            // while the person works there (a keep, a drag, a pointer on a
            // shot), so nothing moves under their hand.
            WhenPointerLeaves::run(*parts.split, [self = QPointer(this)] {
                if (!self || !self->parts.telemetryNotice->isHidden()) return;
                self->placement.placeInColumn(ColumnRow::telemetryNotice, *self->parts.telemetryNotice);
                self->parts.telemetryNotice->show();
            });
        },
        // Asked again the next time the studio says it is due.
        [](const QString&) {});
}

void MainViewController::stacksChanged() {
    if (parts.drawer == nullptr) return;
    parts.drawer->reload(std::nullopt, [self = QPointer(this)] {
        if (!self) return;
        if (self->state_.storyMode && self->story.refreshCoverage) self->story.refreshCoverage();
        self->refreshStacked();
        ViewerController* shown = self->parts.viewer;
        if (shown == nullptr || !shown->state.shownItem()) return;
        const std::shared_ptr<const StackItem> item = shown->state.shownItem();
        for (const StackItem& fresh : self->parts.drawer->state.items())
            if (fresh.range.id == item->range.id) {
                if (!(fresh.range.range == item->range.range))
                    shown->showStackItem(fresh.range, fresh.clip, fresh.shot);
                return;
            }
    });
}

void MainViewController::wireProjects() {
    parts.telemetryNotice = new TelemetryNotice(this);
    parts.telemetryNotice->hide();

    parts.elsewhereRow->onWiden = [self = QPointer(this)] {
        if (self) self->searchScope.widen();
    };
    parts.crumbButton->setToolTip("Projects");
    QObject::connect(parts.crumbButton, &QPushButton::clicked, this, [this] {
        if (hooks.onWantsLibrary) hooks.onWantsLibrary(LibraryDestination::projects());
    });
}

} // namespace tarnix
