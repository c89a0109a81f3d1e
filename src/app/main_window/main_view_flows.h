#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "app/library/library_destination.h"
#include "app/main_window/main_view_state.h"
#include "domain/projects/project.h"
#include "domain/search/result_unit.h"

class QMenu;

namespace tarnix {

enum class Area;
class ActionProxy;
class CoverageFlow;
class CoverageHost;
class CullPassFlow;
class DrawerHost;
class FootageFlow;
class KeepFlow;
class LabelsFlow;
class LabelsHost;
class NoteFlow;
class VoiceNoteFlow;
class PeopleFlow;
class PeopleHost;
class RulesFlow;
class SearchFlow;
class SearchHost;
class ResultActions;
class ProjectCommands;
class ScopeController;
class CompletionFlow;
class SavedSearchFlow;
class TransportKeys;
class ViewerHost;
class BrowseHost;
class ExploreFlow;
class VolumeWatch;
class Responder;

// The flows that put the work area's parts to work, each owned by it.
struct MainViewFlows {
    // Keeps the export sheet's format control's target alive.
    std::unique_ptr<ActionProxy> exportFormatProxy;
    // The transport keys held down and the watch of drives about to be
    // unmounted.
    std::unique_ptr<TransportKeys> transportKeys;
    VolumeWatch* volumeWatch = nullptr;
    // What the areas ask of the work area, each through its own host, and
    // the search run that feeds the grid and the strip.
    std::unique_ptr<SearchHost> searchHost;
    std::unique_ptr<SearchFlow> search;
    // The labels page, made when the library first shows it.
    std::unique_ptr<LabelsHost> labelsHost;
    std::unique_ptr<LabelsFlow> labels;
    // The people and rules pages, made when the library first shows
    // them.
    std::unique_ptr<PeopleHost> peopleHost;
    std::unique_ptr<PeopleFlow> people;
    std::unique_ptr<RulesFlow> rules;
    // The browse modes' views, loads and switching.
    std::unique_ptr<BrowseHost> browseHost;
    std::unique_ptr<ExploreFlow> explore;
    // The story area's coverage sheet, its loads and its edits.
    std::unique_ptr<CoverageHost> coverageHost;
    std::unique_ptr<CoverageFlow> coverageFlow;
    // What the stack drawer and its export sheet tell the work area.
    std::unique_ptr<DrawerHost> drawerHost;
    // Keeping shots into the drawer and the stack commands of the
    // menus; the cull pass, asked first for every key action while it
    // runs.
    std::unique_ptr<KeepFlow> keep;
    std::unique_ptr<CullPassFlow> cullFlow;
    // What the viewer and its flows tell the work area.
    std::unique_ptr<ViewerHost> viewerHost;
    // The viewer's notes and tags stored, and hold-to-dictate voice
    // notes; both children of the work area, made with the viewer.
    NoteFlow* notes = nullptr;
    VoiceNoteFlow* voiceNotes = nullptr;
    // What the keys and the grid's menu do to the chosen shot.
    std::unique_ptr<ResultActions> actions;
    // What the query field's keys and the "+ filter" menu do, and the
    // saved and recent searches.
    std::unique_ptr<CompletionFlow> completer;
    std::unique_ptr<SavedSearchFlow> saved;
    // What the window knows of every project, and its command menus,
    // whose commands are the project commands'.
    ScopeController* scope = nullptr;
    ProjectCommands* commands = nullptr;
    // Adding footage: the open panel, files dropped or handed over by
    // the system, and the archive page while one is open. A child of
    // the work area.
    FootageFlow* footage = nullptr;
    // The flows that answer menu items of their own (adding footage,
    // project commands, keeping shots), asked in this order after the
    // view's own items.
    std::vector<Responder*> responders;
};

// What the work area tells the window above, and four ways through to its
// own flows. The first ten are installed by the window through the face's
// setOn... listeners: the project's title and subtitle, a wish to show another
// area or the library on a destination, changes of the browse mode and result
// unit, of the archive import and of the projects, a wish to rename a
// project, the scope menu's failed clips, and whether the coverage sheet has
// moments to make stacks of. The last four the work area installs on itself
// as the flows that answer them are made (the project's actions from the
// scope's menu, the stack drawer's stack names, and picking or dealing to a
// stack by its 1-based position from the keep flow); the face answers through
// them, and the tests' probe puts stand-ins in their place.
struct MainViewHooks {
    std::function<void(const QString& title, const QString& subtitle)> onTitle;
    std::function<void(Area)> onWantsArea;
    std::function<void(const LibraryDestination&)> onWantsLibrary;
    std::function<void(Browse)> onBrowseChanged;
    std::function<void(ResultUnit)> onResultUnitChanged;
    std::function<void(const std::optional<QString>& archive)> onArchiveChanged;
    std::function<void()> onProjectsChanged;
    std::function<void(const Project&)> onWantsRename;
    std::function<void()> onShowFailedClips;
    std::function<void(bool possible)> onMakeStacksPossible;
    std::function<std::unique_ptr<QMenu>(ProjectID)> projectMenu;
    std::function<std::vector<QString>()> stackNames;
    std::function<void(int position)> onChooseStack;
    std::function<void(int position)> onMoveToStack;
};

} // namespace tarnix
