#pragma once

#include <QString>
#include <functional>
#include <optional>

#include "domain/base/id.h"
#include "domain/projects/project.h"
#include "domain/search/search_scope.h"

namespace tarnix {

// What the labels page asks of the window it sits in: what it is for, where
// its status goes, and the searches its changes and its shots lead to. The
// window implements it.
class LabelsHost {
public:
    virtual ~LabelsHost() = default;

    // The project worked in, and what the window's searches cover.
    virtual const std::optional<Project>& currentProject() const = 0;
    virtual SearchScope searchScope() const = 0;
    // The work area's one status line.
    virtual void showStatus(const QString& text) = 0;
    // The same, held a while against the answers of the searches that
    // follow, which otherwise clear it.
    virtual void holdStatus(const QString& text) = 0;
    // The window shows the library on its labels destination.
    virtual void showLabelsInLibrary() = 0;
    // The labels changed: the results are searched for again, and
    // `answered`, when given, runs once the grid shows them.
    virtual void searchAgain(std::function<void()> answered) = 0;
    // The cull area shows the shots like this one.
    virtual void showShotsLike(ShotID shot) = 0;
};

} // namespace tarnix
