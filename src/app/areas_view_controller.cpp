/*
 * Stacks the work area and the library in one widget and shows one at a time; cull and story are
 * two modes of the same work area. The two views do not call each other directly: the constructor
 * wires callbacks between them, and most of these switch the area first and then act in the view
 * that has appeared. Changes of area go through setArea, which updates visibility, content and
 * keyboard focus before telling its listener. Menu commands arrive by name through answers,
 * validate and perform, and keys pressed in the library are taken before the menus see them.
 */
#include "app/areas_view_controller.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPointer>
#include <QToolBar>
#include <QTreeView>

#include "app/keys/key_chord.h"
#include "app/keys/key_routing.h"
#include "app/keys/keymap_center.h"
#include "app/kit/theme.h"
#include "app/library/library_sidebar.h"

namespace tarnix {

// Without a default case a compiler can warn about an area added but not named; the return after
// the switch covers a value outside the enum.
QString title(Area area) {
    switch (area) {
    case Area::library:
        return "Library";
    case Area::cull:
        return "Cull";
    case Area::story:
        return "Story";
    }
    return "Cull";
}

namespace {

// The work area asks for the other areas and tells the library of changes.
void wireMainToAreas(AreasViewController& owner) {
    // The callbacks hold the areas view through a QPointer, so a call after its destruction does
    // nothing.
    owner.main.setOnWantsArea([areas = QPointer(&owner)](Area area) {
        if (areas) areas->setArea(area);
    });
    owner.main.setOnWantsLibrary([areas = QPointer(&owner)](const LibraryDestination& destination) {
        if (!areas) return;
        // The area comes first: entering the library reloads it and sets its focus, and the
        // destination is then chosen on top of that. In the other order setArea's focus would have
        // the last word.
        areas->setArea(Area::library);
        if (destination == LibraryDestination::projects())
            areas->library.focusProjects();
        else
            areas->library.pick(destination);
    });
    // The scope menu's failed clips open the indexing page on "Failed".
    owner.main.setOnShowFailedClips([areas = QPointer(&owner)] {
        if (!areas) return;
        areas->setArea(Area::library);
        areas->library.showFailedClips();
    });
    owner.main.setOnProjectsChanged([areas = QPointer(&owner)] {
        // A hidden library can skip the reload, because setArea reloads it whenever it is shown
        // again.
        if (areas && areas->area() == Area::library) areas->library.reload();
    });
    // The sidebar names the archive the work area has open.
    owner.main.setOnArchiveChanged([areas = QPointer(&owner)](const std::optional<QString>& archive) {
        if (areas) areas->library.setArchive(archive);
    });
}

// The library opens, searches and picks projects in the work area.
void wireLibraryToMain(AreasViewController& owner) {
    // The library's callbacks hold the work area weakly.
    owner.library.hooks.onOpenProject = [main = QPointer(&owner.main), areas = QPointer(&owner)](ProjectID project,
                                                                                                 Area area) {
        if (!main) return;
        // The area changes inside the callback given to openProject, so it waits until openProject
        // runs it. The areas view is checked again there, since it may be gone by then.
        main->openProject(project, [areas, area] {
            if (areas) areas->setArea(area);
        });
    };
    owner.library.hooks.onSearchProject = [main = QPointer(&owner.main),
                                           areas = QPointer(&owner)](ProjectID project, const QString& query) {
        if (!main) return;
        main->openProject(project, [main, areas, query] {
            if (!main || !areas) return;
            // The switch to cull comes before the search, so the work area is visible and out of
            // story mode when the query reaches it.
            areas->setArea(Area::cull);
            main->searchFor(query);
        });
    };
    owner.library.hooks.onPickProject = [main = QPointer(&owner.main)](ProjectID project, bool on) {
        if (main) main->setProjectInSearch(project, on);
    };
}

// The library's project rows and pages are the work area's.
void wireProjectRows(AreasViewController& owner) {
    // The library's project rows run the project menu's commands, and a
    // new project opens for renaming in the list.
    owner.main.setOnWantsRename([areas = QPointer(&owner)](const Project& project) {
        if (!areas) return;
        areas->setArea(Area::library);
        areas->library.beginRename(project.id);
    });
    owner.library.hooks.projectCommands = [main = QPointer(&owner.main)](ProjectID project) -> QMenu* {
        // release() gives up ownership, so the caller has to delete the menu; it gets null when
        // the work area is gone.
        return main ? main->projectMenu(project).release() : nullptr;
    };
    owner.library.hooks.projectFacts = [main = QPointer(&owner.main)](ProjectID project) {
        return main ? main->projectFacts(project) : std::nullopt;
    };
    owner.library.hooks.onRenameProject = [main = QPointer(&owner.main)](ProjectID project, const QString& name) {
        if (main) main->renameProject(project, name);
    };
    owner.library.hooks.onDeleteProject = [main = QPointer(&owner.main)](ProjectID project) {
        if (main) main->deleteProject(project);
    };
    owner.library.hooks.onDropMedia = [main = QPointer(&owner.main)](const QList<QUrl>& files,
                                                                     std::optional<ProjectID> project) {
        if (main) main->dropMedia(files, project);
    };
    owner.library.hooks.organizePage = [main = QPointer(&owner.main)](const LibraryDestination& destination) {
        return main ? main->organizePage(destination) : nullptr;
    };
}

} // namespace

// Both views are children of this widget, which deletes them; the reference members do not own
// them. They are pinned to the same edges, so visibility alone decides which one is seen.
AreasViewController::AreasViewController(StudioLink& studio, QWidget* parent)
    : QWidget(parent), main(*new MainViewController(studio, this)), library(*new LibraryViewController(studio, this)) {
    applySurface(*this, Theme::background(), std::nullopt, 0);
    pinEdges(main, *this, {});
    pinEdges(library, *this, {});
    // The starting visibility has to match area_'s initial value, as setArea returns early for the
    // area already set and would not correct it.
    library.hide();
    wireMainToAreas(*this);
    wireLibraryToMain(*this);
    wireProjectRows(*this);
}

// Going from cull to story leaves the visibility as it was and only changes the story mode;
// entering or leaving the library swaps the two views.
void AreasViewController::setArea(Area area) {
    if (area == area_) return;
    // Stored before the views are touched, so code they call back into sees the new area, and a
    // nested call for the same area ends at the check above.
    area_ = area;
    library.setVisible(area == Area::library);
    main.setVisible(area != Area::library);
    if (area == Area::library) {
        library.reload();
        // The area may be set before the window is on screen; the keyboard focus is then left
        // alone.
        if (window() != nullptr && window()->isVisible()) {
            if (library.destination == LibraryDestination::projects())
                library.list.tableView->setFocus(Qt::OtherFocusReason);
            else
                library.sidebar.outline->setFocus(Qt::OtherFocusReason);
        }
    } else {
        main.setStoryMode(area == Area::story);
        if (window() != nullptr && window()->isVisible()) main.takeKeyboard();
    }
    // Comes last, so the listener finds the views already switched.
    if (onAreaChanged) onAreaChanged(area);
}

namespace {

// The window toolbar's project search while the toolbar shows it.
QLineEdit* shownProjectSearch(const QWidget& content) {
    // Looks the toolbar and its item up by the object names AreasToolbar gives them. A hidden
    // toolbar, or an item hidden outside the library, gives null, so the focus does not go to a
    // field the user cannot see.
    const QWidget* top = content.window();
    auto* toolbar = top != nullptr ? top->findChild<QToolBar*>("TarnixAreas") : nullptr;
    if (toolbar == nullptr || toolbar->isHidden()) return nullptr;
    auto* item = toolbar->findChild<QAction*>("tarnix.search");
    if (item == nullptr || !item->isVisible()) return nullptr;
    return qobject_cast<QLineEdit*>(toolbar->widgetForAction(item));
}

} // namespace

void AreasViewController::focusSearchField() {
    if (area_ == Area::library) {
        if (QLineEdit* field = shownProjectSearch(*this)) {
            field->setFocus(Qt::ShortcutFocusReason);
            field->selectAll();
            return;
        }
        // Without a visible project search, the command falls back to the work area's own search,
        // which must be showing before it can take the focus.
        setArea(Area::cull);
    }
    main.focusSearch();
}

// Takes two actions while the library is shown, focusing the search and picking a stack. False
// leaves the key to its usual handling, as in cull and story.
bool AreasViewController::handleKeyEquivalent(const QKeyEvent& event) {
    if (area_ != Area::library) return false;
    // A field being typed in keeps its keys.
    if (editsText(QApplication::focusWidget())) return false;
    const std::optional<KeyChord> chord = KeyChord::fromEvent(event);
    if (!chord) return false;
    const std::optional<std::string> action = KeymapCenter::shared().actionID(*chord, KeyContext::any);
    if (action == "search.focus") {
        focusSearchField();
        return true;
    }
    // An unbound chord gives an empty optional, which equals neither name, so it leaves here as
    // well.
    if (action != "stack.pick") return false;
    // One action covers several stacks, so the number comes from the chord; a chord that carries
    // none is not taken.
    const std::optional<int> number = stackNumber(*chord);
    if (!number) return false;
    setArea(Area::cull);
    // Opens a shut drawer on the stack.
    main.chooseStack(*number);
    return true;
}

bool AreasViewController::event(QEvent* event) {
    // Asked before the menus, as their shortcuts are; what it takes is done
    // here, and the key press that follows finds it done.
    if (event->type() == QEvent::ShortcutOverride && handleKeyEquivalent(static_cast<QKeyEvent&>(*event))) {
        // Accepting this event tells Qt not to run a matching shortcut; the key then arrives as an
        // ordinary key press.
        event->accept();
        return true;
    }
    return QWidget::event(event);
}

namespace {

// The View menu's item of each area.
std::optional<Area> areaOf(std::string_view selector) {
    if (selector == "showLibrary") return Area::library;
    if (selector == "showCull") return Area::cull;
    if (selector == "showStory") return Area::story;
    return std::nullopt;
}

} // namespace

bool AreasViewController::answers(std::string_view selector) const {
    // The sidebar is the library's alone: elsewhere the item has no target.
    if (selector == "toggleSidebar") return area_ == Area::library;
    // Keep this in step with perform, whose last step relies on any remaining selector naming an
    // area.
    return areaOf(selector).has_value() || selector == "showIndexing" || selector == "focusSearch";
}

bool AreasViewController::validate(std::string_view selector, QAction& item) {
    if (selector == "toggleSidebar") {
        // The text names what the command will do next, so it is read from the sidebar's present
        // state.
        item.setText(library.sidebarCollapsed() ? "Show Sidebar" : "Hide Sidebar");
        return true;
    }
    if (const std::optional<Area> shown = areaOf(selector)) {
        item.setCheckable(true);
        item.setChecked(shown == area_);
    }
    return true;
}

void AreasViewController::perform(std::string_view selector, QAction& item) {
    if (selector == "toggleSidebar") {
        library.setSidebarCollapsed(!library.sidebarCollapsed());
        return;
    }
    if (selector == "showIndexing") {
        setArea(Area::library);
        library.showIndexing();
        return;
    }
    if (selector == "focusSearch") {
        focusSearchField();
        return;
    }
    // Dereferenced without a check: the selector must be one that answers accepts, and the other
    // accepted names have returned above.
    setArea(*areaOf(selector));
    // Qt toggles a checkable item when it is triggered, so choosing the area already shown would
    // clear its mark, and setArea returns early in that case. This puts the mark back.
    item.setChecked(true);
}

} // namespace tarnix
