#pragma once

#include <QString>
#include <functional>
#include <optional>

#include "domain/projects/project.h"

namespace tarnix {

// What the drawer's flows ask of the window they sit in, which implements
// it: the project the work area shows, and the window's notice of an
// export. Lives as long as the window.
class DrawerHost {
public:
    virtual ~DrawerHost() = default;

    // The project whose name a file of all stacks takes.
    virtual std::optional<Project> currentProject() const = 0;
    // Stacks were written to a file: the window's notice says so, with a
    // button that opens the file in the editing application (none without
    // `openTitle`) and one that shows it in the file manager.
    virtual void showExported(const QString& title, const std::optional<QString>& openTitle, std::function<void()> open,
                              std::function<void()> reveal) = 0;
};

} // namespace tarnix
