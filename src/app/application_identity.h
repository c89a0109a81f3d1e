#pragma once

namespace tarnix {

// Names the running application as the build made it: its organisation
// and name, which place its settings, and its version and build, which the
// diagnostics, the support mail, the about box and the update check read
// (the version is the project's in CMake, the build the number a packager
// gives it). Call once the application object exists.
void nameApplication();

} // namespace tarnix
