#pragma once

namespace tarnix {

class MainViewController;
struct MainViewParts;
struct MainViewFlows;
struct MainViewHooks;

// The way into the work area's widgets, flows and hooks for the tests' probe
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
};

} // namespace tarnix
