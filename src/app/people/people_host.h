#pragma once

#include <QString>
#include <functional>
#include <optional>
#include <string>

#include "domain/base/id.h"
#include "domain/projects/project.h"

class QWidget;

namespace tarnix {

// What the people and rules pages ask of the window they sit in: the
// project worked in, where questions and status texts go, the viewer's
// tags, and the searches their changes lead to. The window implements it.
class PeopleHost {
public:
    virtual ~PeopleHost() = default;

    virtual const std::optional<Project>& currentProject() const = 0;
    // The window the questions are put over; none while it is not shown.
    virtual QWidget* questionWindow() const = 0;
    // The work area's one status line.
    virtual void showStatus(const QString& text) = 0;
    // The same, held a while against the answers of the searches that
    // follow, which otherwise clear it.
    virtual void holdStatus(const QString& text) = 0;
    // Rules changed tags: the viewer reads the tags of the clip it shows
    // again, until it does so itself.
    virtual void tagsChanged() = 0;
    // People, voices or rules changed: the results are searched for again,
    // and the people strip reads the names again; `answered`, when given,
    // runs once the grid shows the results.
    virtual void searchAgain(std::function<void()> answered) = 0;
    // The cull area searches for what the query becomes: `rewrite` turns the
    // typed query into it, and the query field takes the keys.
    virtual void searchInCull(const std::function<std::string(const std::string& typed)>& rewrite) = 0;
};

} // namespace tarnix
