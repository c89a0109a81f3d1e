#pragma once

#include <memory>

namespace tarnix {

class LabelsHost;
class MainViewProjects;
class MainViewScope;
class WorkSurface;
struct MainViewFlows;
struct MainViewHooks;
struct MainViewParts;

// The window's side of the labels page: the main view's project, scope,
// status line and searches.
std::unique_ptr<LabelsHost> makeLabelsHost(MainViewParts& parts, MainViewFlows& flows, MainViewHooks& hooks,
                                           const MainViewProjects& projects, const MainViewScope& scope,
                                           WorkSurface& surface);

} // namespace tarnix
