/*
 * Changes what a search covers and draws the two chips that show it. A change of focus is sent to
 * the studio first and told through changed_ once the call has ended, whether it succeeded or not.
 * The chips are never edited in place: each rebuild empties its row and makes a new chip if there
 * is something to show.
 */
#include "app/main_window/main_view_scope.h"

#include <QFontMetrics>
#include <QLayout>
#include <QTimer>
#include <algorithm>
#include <unordered_set>

#include "app/keys/bound_chord.h"
#include "app/kit/chip.h"
#include "app/kit/library_readings.h"
#include "app/kit/project_titles.h"
#include "app/kit/theme.h"
#include "app/link/studio_link.h"
#include "app/main_window/key_view.h"
#include "app/main_window/main_view_drawer.h"
#include "app/main_window/work_surface.h"
#include "core/footage/search_scope.h"
#include "core/studio/project_commands.h"
#include "domain/base/dropped_failure.h"

namespace tarnix {

namespace {

// Where a long stack name is cut.
constexpr int targetChipTextWidth = 240;

// Brings its own leading space, so it can be appended as it is; without a bound chord it adds
// nothing.
QString chordSuffix(std::string_view action) {
    const std::optional<KeyChord> chord = boundChord(action, KeyContext::any);
    return chord ? " (" + chord->displayText() + ")" : QString();
}

void clearRow(QWidget& row) {
    // Deletes at once, not later, so it must not run from inside a handler of a chip in that row.
    // The row's layout is no widget and stays for the next chip.
    for (QWidget* child : row.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) delete child;
}

} // namespace

// From picked this goes to the project too, not to everything.
void MainViewScope::widen() { apply(focus == SearchFocus::project ? SearchFocus::everything : SearchFocus::project); }

void MainViewScope::narrow() { apply(SearchFocus::project); }

void MainViewScope::apply(SearchFocus wanted) {
    // Set before the studio answers, so code that reads the focus meanwhile already sees the new
    // one.
    focus = wanted;
    studio_.call(
        surface_.view(), [wanted](Studio& service) { setScope(service, wanted); }, [this] { changed_(); },
        // Not reported: the refresh shows what the studio has.
        [this](const QString&) { changed_(); });
}

void MainViewScope::setProjectInSearch(ProjectID project, bool inSearch) {
    studio_.call(
        surface_.view(),
        [project, inSearch](Studio& service) {
            // Not reported: the projects read next show what was stored.
            dropFailure("pick a project for search", [&] { tarnix::setProjectInSearch(service, project, inSearch); });
            // Read in the same call as the change, so the answer reflects it.
            return emptyOnFailure([&] { return tarnix::projects(service); });
        },
        [this](std::vector<Project> read) {
            const bool anyPicked = std::any_of(read.begin(), read.end(), [](const Project& p) { return p.inSearch; });
            // Picking a first project moves to picked, even from everything; unpicking the last
            // moves back to the project. Both return, because apply ends in changed_ itself and a
            // second call would refresh twice.
            if (anyPicked && focus != SearchFocus::picked) return apply(SearchFocus::picked);
            if (!anyPicked && focus == SearchFocus::picked) return apply(SearchFocus::project);
            changed_();
        });
}

void MainViewScope::rebuildScopeChip(const std::vector<Project>& projects, const std::optional<Project>& current) {
    clearRow(*scopeChip_);
    if (focus == SearchFocus::project) return;
    // The current project counts once, picked or not.
    std::unordered_set<ProjectID> counted;
    for (const Project& project : projects)
        if (project.inSearch) counted.insert(project.id);
    // With 2 and 5 picked, a current project 7 makes three, while a current project 5 leaves two.
    if (current) counted.insert(current->id);
    const QString title = scopeTitle(focus, current, static_cast<int>(counted.size()));
    auto* chip = new Chip(title, std::string("xmark"), true, Theme::accent(), false, Theme::emphasisFont(), scopeChip_);
    chip->setObjectName("scopeChip");
    if (current)
        chip->setToolTip("Search " + QString::fromStdString(current->name) + " only" + chordSuffix("scope.widen"));
    chip->onTap = [this, self = QPointer<QWidget>(&surface_.view())] {
        // Later: the chip goes with the rebuild the narrowing ends in.
        if (self) QTimer::singleShot(0, self, [this] { narrow(); });
    };
    scopeChip_->layout()->addWidget(chip);
}

void MainViewScope::rebuildTargetChip() {
    clearRow(*targetChip_);
    if (targetName.isEmpty()) return;
    const QString shown = QFontMetrics(Theme::bodyFont()).elidedText(targetName, Qt::ElideRight, targetChipTextWidth);
    auto* chip =
        new Chip(shown, std::string("arrow.right"), false, Theme::accent(), false, Theme::bodyFont(), targetChip_);
    chip->setObjectName("targetChip");
    // The chip's text may be cut, so the full name is given here.
    chip->setAccessibleName(targetName);
    chip->setToolTip("Target stack. Click to open the stacks" + chordSuffix("drawer.toggle") + ".");
    chip->onTap = [this, self = QPointer<QWidget>(&surface_.view())] {
        if (self) drawer_.toggle();
    };
    targetChip_->layout()->addWidget(chip);
}

} // namespace tarnix
