#pragma once

#include <memory>

namespace tarnix {

class LabelsHost;
class MainViewController;

// The window's side of the labels page: the main view's project, scope,
// status line and searches.
std::unique_ptr<LabelsHost> makeLabelsHost(MainViewController& main);

} // namespace tarnix
