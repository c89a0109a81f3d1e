#pragma once

namespace tarnix {

class MainViewController;
class MainViewDrawer;
class MainViewIndexing;
class MainViewKeys;
class MainViewMaximize;
class MainViewPlacement;
class MainViewProjects;
class MainViewScope;
class MainViewShortcuts;
class MainViewState;
class MainViewStory;
class StudioLink;
struct MainViewParts;
struct MainViewFlows;
struct MainViewHooks;

// The way into the work area's widgets, flows, hooks and topics for the tests' probe
// alone: the topics, host links and flows of main_window/ are handed the
// pieces they use and the work area's surface instead. Many of the probe's
// users are helpers in anonymous namespaces, which a friend declaration cannot
// name, so the controller befriends this one class instead. Nothing else in
// src/app includes it (scripts/check_app_layers.sh refuses it); the window
// above goes through the work area's face. It includes no header of
// main_window/, so that reaching in adds no include loop; the accessors live
// with the controller.
class WorkAreaInside {
public:
    WorkAreaInside() = delete;

    static MainViewParts& parts(MainViewController& main);
    static const MainViewParts& parts(const MainViewController& main);
    static MainViewFlows& flows(MainViewController& main);
    static const MainViewFlows& flows(const MainViewController& main);
    static MainViewHooks& hooks(MainViewController& main);
    static const MainViewHooks& hooks(const MainViewController& main);
    static MainViewState& state(MainViewController& main);
    static const MainViewState& state(const MainViewController& main);
    static StudioLink& studio(MainViewController& main);
    // The topics.
    static MainViewDrawer& drawerPane(MainViewController& main);
    static MainViewShortcuts& shortcuts(MainViewController& main);
    static MainViewPlacement& placement(MainViewController& main);
    static MainViewIndexing& indexing(MainViewController& main);
    static MainViewScope& searchScope(MainViewController& main);
    static MainViewProjects& projects(MainViewController& main);
    static MainViewStory& story(MainViewController& main);
    static MainViewMaximize& maximize(MainViewController& main);
    static MainViewKeys& keys(MainViewController& main);
};

} // namespace tarnix
