/*
 * Lays the sidebar, the project list and the page side by side in a splitter and passes what is
 * chosen in one pane to the others. Choices made in code go through pick, which moves the
 * sidebar's selection and then calls its onSelect; that leads to show, which records the
 * destination and decides which page appears and whether the list is visible. reload reads the
 * studio through callbacks, fills the list, runs show again for the current destination and only
 * then refreshes the sidebar. Requests such as opening, renaming or deleting a project leave
 * through hooks, which are tested before each call. Pane widths and the sidebar's state are kept
 * in the user defaults.
 */
#include "app/library_view_controller.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QListView>
#include <QMenu>
#include <QPointer>
#include <QScrollArea>
#include <QSplitter>
#include <QTimer>
#include <QTreeView>
#include <QVariantMap>
#include <algorithm>
#include <limits>
#include <utility>

#include "app/kit/area.h"
#include "app/kit/library_readings.h"
#include "app/kit/picture_image.h"
#include "app/kit/segmented_control.h"
#include "app/kit/theme.h"
#include "app/kit/user_defaults.h"
#include "app/library/indexing_page.h"
#include "app/library/library_page.h"
#include "app/library/library_sidebar.h"
#include "core/footage/clip_pictures.h"
#include "core/footage/drive_listing.h"
#include "core/footage/existing_footage.h"
#include "core/footage/search_scope.h"
#include "core/indexing/failed_clips.h"
#include "core/indexing/indexing_report.h"
#include "core/studio/backups.h"
#include "core/studio/project_commands.h"
#include "domain/projects/studio_summary.h"

namespace tarnix {

namespace {

// The narrowest window that counts as wide: 1250 does, 1249 does not.
constexpr int wideWindow = 1250;
// Set when the window turns narrow and cleared when it turns wide again. It lies in the user
// defaults, so a later run can still reopen the sidebar.
const QString hiddenForWidthKey = "librarySidebarHiddenForWidth";
const QString splitKey = "LibrarySplit";

// White space at both ends, line breaks kept, as the search field's text is
// cleaned.
QString trimmedQuery(const QString& text) {
    // A line break is not blank here, so it also stops the trimming: "a\n " becomes "a\n". Text of
    // nothing but spaces ends with first equal to last and gives an empty query.
    const auto blank = [](QChar c) { return c.isSpace() && c != '\n' && c != '\r'; };
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && blank(text[first])) ++first;
    while (last > first && blank(text[last - 1])) --last;
    return text.mid(first, last - first).toLower();
}

} // namespace

// Picks the clip in the middle of the shoot by recording time, or none when only audio and failed
// clips are there. Clips recorded at 10, 20, 30 and 40 give index 4 / 2 = 2, the one at 30. The
// vector is taken by value because it is filtered and sorted in place.
std::optional<Clip> posterClip(std::vector<Clip> clips) {
    std::erase_if(
        clips, [](const Clip& clip) { return clip.kind == MediaKind::audio || clip.indexState == IndexState::failed; });
    if (clips.empty()) return std::nullopt;
    // A clip without a recording time counts as earliest, so it still has a place in the order:
    // undated, 10 and 20 give the clip at 10.
    const auto recorded = [](const Clip& clip) {
        return clip.recordedAt ? clip.recordedAt->secondsSince1970 : -std::numeric_limits<double>::infinity();
    };
    // Equal times, including two undated clips, are ordered by id, so the same clips give the same
    // poster whatever order they were read in.
    std::sort(clips.begin(), clips.end(), [&](const Clip& a, const Clip& b) {
        if (recorded(a) != recorded(b)) return recorded(a) < recorded(b);
        return a.id.raw < b.id.raw;
    });
    return clips[clips.size() / 2];
}

// The three panes are made without a parent; adding them to the splitter makes it their owner, and
// they go when this widget goes.
LibraryViewController::LibraryViewController(StudioLink& studio, QWidget* parent)
    : QWidget(parent), studio(studio), sidebar(*new LibrarySidebar), list(*new ProjectListController),
      page(*new LibraryPage(studio)), split(new QSplitter(Qt::Horizontal, this)) {
    applySurface(*this, Theme::background(), std::nullopt, 0);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(split);
    split->setChildrenCollapsible(false);
    split->setHandleWidth(1);
    split->addWidget(&sidebar);
    split->addWidget(&list);
    split->addWidget(&page);
    sidebar.setMinimumWidth(200);
    sidebar.setMaximumWidth(280);
    list.setMinimumWidth(300);
    list.setMaximumWidth(360);
    page.setMinimumWidth(420);
    // An exception to setChildrenCollapsible(false) for the sidebar alone. Like the stretch
    // factors, it works by index and so has to follow the addWidget calls. Only the page, with
    // factor 1, takes up extra width.
    split->setCollapsible(0, true);
    split->setStretchFactor(0, 0);
    split->setStretchFactor(1, 0);
    split->setStretchFactor(2, 1);
    // Comes before splitterMoved is connected, so restoring cannot write the layout back while it
    // is half applied.
    restoreSplit();
    QObject::connect(split, &QSplitter::splitterMoved, this, [this] {
        // Dragged shut, the sidebar counts as collapsed like the toggle's.
        if (split->sizes().front() == 0) sidebar.hide();
        // Follows the hide above: saveSplit then sees a collapsed sidebar and stores the
        // remembered width instead of 0.
        saveSplit();
    });
    connectChildren();
}

LibraryViewController::~LibraryViewController() {
    if (watchedWindow_ != nullptr) watchedWindow_->removeEventFilter(this);
}

// The callbacks hold a QPointer, so one that fires after this widget has gone does nothing or
// returns an empty answer. Hooks are looked up at the time of the call, so they may be set after
// construction.
void LibraryViewController::connectChildren() {
    const QPointer<LibraryViewController> self(this);
    sidebar.onSelect = [self](const LibraryDestination& chosen) {
        if (self) self->show(chosen);
    };
    // The list is reloaded, and its row chosen again, with every projects
    // change: only while it is shown does its row choose the page, which
    // otherwise is the organising page being worked in, and keeps the
    // keyboard.
    list.onSelect = [self](ProjectID project) {
        if (self && self->destination == LibraryDestination::projects()) self->page.showProject(project);
    };
    list.onOpen = [self](ProjectID project) {
        if (self && self->hooks.onOpenProject) self->hooks.onOpenProject(project, Area::cull);
    };
    list.onOpenIn = [self](ProjectID project, Area area) {
        if (self && self->hooks.onOpenProject) self->hooks.onOpenProject(project, area);
    };
    // done is called even when this widget has gone, so the list is not left waiting for a poster.
    list.poster = [self](ProjectID project, ProjectListController::PosterDone done) {
        if (!self) return done(std::nullopt);
        self->projectPoster(project, std::move(done));
    };
    list.commands = [self](ProjectID project) -> QMenu* {
        return self && self->hooks.projectCommands ? self->hooks.projectCommands(project) : nullptr;
    };
    list.facts = [self](ProjectID project) -> std::optional<ProjectFacts> {
        return self && self->hooks.projectFacts ? self->hooks.projectFacts(project) : std::nullopt;
    };
    list.onPick = [self](ProjectID project, bool on) {
        if (self && self->hooks.onPickProject) self->hooks.onPickProject(project, on);
    };
    list.onRename = [self](ProjectID project, const QString& name) {
        if (self && self->hooks.onRenameProject) self->hooks.onRenameProject(project, name);
    };
    list.onDelete = [self](ProjectID project) {
        if (self && self->hooks.onDeleteProject) self->hooks.onDeleteProject(project);
    };
    list.onDropMedia = [self](const QList<QUrl>& files, ProjectID project) {
        if (self && self->hooks.onDropMedia) self->hooks.onDropMedia(files, project);
    };
    page.onOpen = [self](ProjectID project, Area area) {
        if (self && self->hooks.onOpenProject) self->hooks.onOpenProject(project, area);
    };
    page.onDropMedia = [self](const QList<QUrl>& files) {
        if (self && self->hooks.onDropMedia) self->hooks.onDropMedia(files, std::nullopt);
    };
    page.onShowIndexing = [self] {
        if (self) self->pick(LibraryDestination::indexing());
    };
    page.onSearch = [self](ProjectID project, const QString& query) {
        if (self && self->hooks.onSearchProject) self->hooks.onSearchProject(project, query);
    };
}

// Reads in two steps, so the list and page appear without waiting for the drives and failed clips.
// Each query has its own emptyOnFailure instead of one around the whole read, which keeps the
// results apart.
void LibraryViewController::reload() {
    struct Projects {
        std::vector<Project> projects;
        std::unordered_map<ProjectID, ShootSpan> spans;
        std::unordered_map<ProjectID, ProjectSummary> summaries;
        std::optional<ProjectID> current;
    };
    struct Places {
        std::vector<Drive> drives;
        std::optional<StudioSummary> summary;
        std::int64_t failed = 0;
    };
    studio.read(
        *this,
        [](Studio& studio) {
            return Projects{emptyOnFailure([&] { return projects(studio); }),
                            emptyOnFailure([&] { return shootSpans(studio); }),
                            emptyOnFailure([&] { return projectSummaries(studio); }),
                            emptyOnFailure([&] { return currentProject(studio); })};
        },
        [this](Projects read) {
            list.reload(read.projects, read.spans, read.summaries, read.current);
            // Has to come before pendingRename_ is taken below: show looks at it to keep the list
            // visible when there is a single project. The exchange then clears it, so a later
            // reload does not start the same rename again.
            show(destination);
            // A project made a moment ago is in the list now.
            if (const std::optional<ProjectID> renaming = std::exchange(pendingRename_, std::nullopt))
                list.beginRename(*renaming);
            // Taken now because the second read's callback runs after this result has gone.
            const auto count = static_cast<std::int64_t>(read.projects.size());
            studio.read(
                *this,
                [](Studio& studio) {
                    return Places{emptyOnFailure([&] { return drives(studio, false); }),
                                  emptyOnFailure([&] { return std::optional<StudioSummary>(studioSummary(studio)); }),
                                  static_cast<std::int64_t>(
                                      emptyOnFailure([&] { return failedClips(studio, std::nullopt); }).size())};
                },
                [this, count](Places places) {
                    sidebar.last = {std::move(places.drives),
                                    places.summary ? QString::fromStdString(places.summary->name) : QString("Studio"),
                                    count, places.failed};
                    sidebar.rebuild();
                });
        });
}

// Changes the page and the list but not the sidebar's selection, which pick moves. For projects,
// the page follows the selected row, then a lone project, then the no-match page if a query is
// set, then the empty page.
void LibraryViewController::show(const LibraryDestination& shown) {
    destination = shown;
    using Kind = LibraryDestination::Kind;
    if (shown.kind == Kind::projects) {
        // A lone project's name is edited in its row, which the page alone
        // would not show.
        list.setVisible(list.all.size() != 1 || list.renaming || pendingRename_);
        if (const std::optional<ProjectID> selected = list.selectedProject())
            page.showProject(*selected);
        else if (list.all.size() == 1)
            page.showProject(list.all.front().project.id);
        else if (!list.query.isEmpty())
            page.showNoMatch();
        else
            page.showNoProjects();
        return;
    }
    // The list belongs to the projects destination only; the other destinations give its room to
    // the page.
    list.hide();
    switch (shown.kind) {
    case Kind::drive:
        page.showDrive(shown.volume);
        break;
    case Kind::indexing:
        page.clear();
        page.shownProject.reset();
        page.scroll->hide();
        page.indexing.setVisible(true);
        page.indexing.start();
        break;
    case Kind::studio:
        page.showStudio();
        break;
    case Kind::people:
    case Kind::labels:
    case Kind::rules:
    case Kind::archive:
        // The hook may be unset or return no widget; either way the empty page is shown.
        if (QWidget* hosted = hooks.organizePage ? hooks.organizePage(shown) : nullptr)
            page.host(*hosted);
        else
            page.showNoProjects();
        break;
    case Kind::projects:
        break;
    }
}

// The effect is immediate: once this returns, show has run for the chosen destination, and callers
// rely on that.
void LibraryViewController::pick(const LibraryDestination& chosen) {
    sidebar.chosen = chosen;
    sidebar.select(chosen);
    if (sidebar.onSelect) sidebar.onSelect(chosen);
}

void LibraryViewController::showStudio() { pick(LibraryDestination::studio()); }

void LibraryViewController::showIndexing() { pick(LibraryDestination::indexing()); }

// pick shows and starts the indexing page first; the segment is changed after that, and the reload
// comes last so that it runs with the new segment in place.
void LibraryViewController::showFailedClips() {
    pick(LibraryDestination::indexing());
    page.indexing.show->setSelectedSegment(2);
    page.indexing.reload();
}

// No name means there is no archive to show. If its page is the current one, the view moves to the
// projects, so it does not stay on a destination the sidebar has lost.
void LibraryViewController::setArchive(const std::optional<QString>& name) {
    sidebar.archive = name;
    sidebar.rebuild();
    if (!name && destination == LibraryDestination::archive()) pick(LibraryDestination::projects());
}

// pendingRename_ is set before pick so that show keeps the list visible even for a lone project,
// whose row is where the name is edited.
void LibraryViewController::beginRename(ProjectID project) {
    pendingRename_ = project;
    pick(LibraryDestination::projects());
    // Tried once the event loop runs again. If the list is not renaming this project by then, for
    // instance because it is too new to have a row, pendingRename_ stays set and the next reload
    // tries again.
    QTimer::singleShot(0, this, [this, project] {
        list.beginRename(project);
        if (list.renaming == project && pendingRename_ == project) pendingRename_.reset();
    });
}

void LibraryViewController::focusProjects() {
    pick(LibraryDestination::projects());
    if (window() != nullptr && window()->isVisible()) list.tableView->setFocus(Qt::OtherFocusReason);
}

// The selected project is handed to refilter so that it can stay selected. The no-match page
// appears only when nothing is selected and the cleaned query is not empty; text of spaces alone
// counts as no query.
void LibraryViewController::filterProjects(const QString& text) {
    if (destination != LibraryDestination::projects()) pick(LibraryDestination::projects());
    list.query = trimmedQuery(text);
    list.refilter(list.selectedProject());
    if (!list.selectedProject() && !list.query.isEmpty()) page.showNoMatch();
}

// Takes the frame a third of the way into the poster clip: a duration of 90 asks for 30. No usable
// clip, no picture and a failed call all reach done as no poster.
void LibraryViewController::projectPoster(ProjectID project, ProjectListController::PosterDone done) {
    studio.call(
        *this,
        [project](Studio& studio) -> std::optional<QImage> {
            const std::optional<Clip> clip = posterClip(clipsIn(studio, project));
            if (!clip) return std::nullopt;
            const std::optional<Picture> frame = picture(studio, *clip, clip->duration / 3);
            return frame ? std::optional<QImage>(imageOf(*frame)) : std::nullopt;
        },
        [done](std::optional<QImage> poster) { done(std::move(poster)); },
        [done](const QString&) { done(std::nullopt); });
}

// Reads the sidebar's own hidden flag, not whether it is on screen, so an open sidebar still
// counts as open while its window is hidden.
bool LibraryViewController::sidebarCollapsed() const { return sidebar.isHidden(); }

void LibraryViewController::setSidebarCollapsed(bool collapsed) {
    if (collapsed == sidebarCollapsed()) return;
    if (collapsed) {
        // Read before hiding, since a hidden pane's size in the splitter is 0. This is the width
        // that reopening and saveSplit use.
        sidebarWidth_ = std::clamp(sidebar.width(), 200, 280);
        sidebar.hide();
    } else {
        sidebar.show();
        QList<int> sizes = split->sizes();
        if (sizes.front() < 200) {
            // The missing width comes from the page and the list keeps its own. With a remembered
            // 240 and sizes 0, 320 and 900, the result is 240, 320 and 660.
            sizes[2] = std::max(0, sizes[2] - (sidebarWidth_ - sizes.front()));
            sizes[0] = sidebarWidth_;
            split->setSizes(sizes);
        }
    }
    saveSplit();
}

bool LibraryViewController::listCollapsed() const { return list.isHidden(); }

// Acts on the first width it gets and then only when wideWindow is crossed: 1300 to 1260 does
// nothing, 1260 to 1240 collapses the sidebar. A sidebar reopened in a narrow window therefore
// stays open through further resizing below the limit.
void LibraryViewController::windowWidthChanged(int width) {
    const std::optional<int> previous = lastWidth;
    lastWidth = width;
    const bool wide = width >= wideWindow;
    if (previous && (*previous >= wideWindow) == wide) return;
    const auto defaults = userDefaults();
    if (!wide) {
        defaults->setValue(hiddenForWidthKey, true);
        setSidebarCollapsed(true);
    } else if (defaults->value(hiddenForWidthKey, false).toBool()) {
        // Only a collapse of its own comes undone: one the user made stays.
        defaults->setValue(hiddenForWidthKey, false);
        setSidebarCollapsed(false);
    }
}

// Moves the event filter when this widget turns up in a different window, so that resizes of the
// old one no longer count. The current width is passed on at once, as no resize need follow.
void LibraryViewController::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    QWidget* shownIn = window();
    if (shownIn != watchedWindow_) {
        if (watchedWindow_ != nullptr) watchedWindow_->removeEventFilter(this);
        watchedWindow_ = shownIn;
        watchedWindow_->installEventFilter(this);
    }
    if (shownIn->isVisible()) windowWidthChanged(shownIn->width());
}

// Only observes: the resize goes on to the window as usual.
bool LibraryViewController::eventFilter(QObject* watched, QEvent* event) {
    if (watched == watchedWindow_ && event->type() == QEvent::Resize && watchedWindow_->isVisible())
        windowWidthChanged(watchedWindow_->width());
    return QWidget::eventFilter(watched, event);
}

// While collapsed, the sidebar's last open width is stored, so that reopening it in a later run
// brings that width back.
void LibraryViewController::saveSplit() const {
    const QList<int> sizes = split->sizes();
    userDefaults()->setValue(splitKey, QVariantMap{{"sidebarCollapsed", sidebarCollapsed()},
                                                   {"sidebar", sidebarCollapsed() ? sidebarWidth_ : sizes[0]},
                                                   {"list", sizes[1]}});
}

// With nothing saved, the panes keep their initial layout. Stored widths are brought back within
// the panes' limits: a list width of 0 becomes 300 and 500 becomes 360.
void LibraryViewController::restoreSplit() {
    const QVariantMap saved = userDefaults()->value(splitKey).toMap();
    if (saved.isEmpty()) return;
    sidebarWidth_ = std::clamp(saved.value("sidebar", 220).toInt(), 200, 280);
    sidebar.resize(sidebarWidth_, sidebar.height());
    const int listWidth = std::clamp(saved.value("list", 320).toInt(), 300, 360);
    // 800 is only the page's share: the splitter keeps its own total width and fits the three
    // sizes to it.
    split->setSizes({sidebarWidth_, listWidth, 800});
    sidebar.setVisible(!saved.value("sidebarCollapsed", false).toBool());
}

} // namespace tarnix
