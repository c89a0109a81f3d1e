#pragma once

#include <memory>

namespace tarnix {

class MainViewProjects;
class WorkSurface;
struct MainViewFlows;
struct MainViewHooks;
struct MainViewParts;
class PeopleHost;

// The window's side of the people and rules pages: the main view's
// project, window, status line, viewer and searches.
std::unique_ptr<PeopleHost> makePeopleHost(MainViewParts& parts, MainViewFlows& flows, MainViewHooks& hooks,
                                           const MainViewProjects& projects, WorkSurface& surface);

} // namespace tarnix
