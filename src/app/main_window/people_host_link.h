#pragma once

#include <memory>

namespace tarnix {

class MainViewController;
class PeopleHost;

// The window's side of the people and rules pages: the main view's
// project, window, status line, viewer and searches.
std::unique_ptr<PeopleHost> makePeopleHost(MainViewController& main);

} // namespace tarnix
