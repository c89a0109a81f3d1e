#pragma once

#include <optional>
#include <string>
#include <unordered_set>

#include "domain/base/error.h"
#include "domain/base/id.h"
#include "domain/reports/prep_summary.h"

namespace tarnix {

class Studio;

// The summary of a project that no longer exists: "no project 7".
class PrepError : public Error {
public:
    static PrepError noProject(ProjectID project);

    ProjectID project() const { return project_; }

private:
    PrepError(ProjectID project, const std::string& sentence) : Error(sentence), project_(project) {}
    ProjectID project_;
};

// The studio's two preparation settings. Whether stacks are made when a
// project finishes indexing: none until the editor has been asked. Whether
// a ready project is announced: on unless turned off. The setters are the
// commands "set_stacks_on_index" and "set_prep_notice", without undo.
// Store errors are thrown.
std::optional<bool> stacksOnIndex(Studio& studio);
void setStacksOnIndex(Studio& studio, bool enabled);
bool prepNotice(Studio& studio);
void setPrepNotice(Studio& studio, bool enabled);

// "prep_summary": how far the project's preparation has come. Its coverage
// sheet is built only when some clip is neither failed nor still indexing.
// Throws PrepError for a missing project, else the first store or coverage
// failure.
PrepSummary prepSummary(Studio& studio, ProjectID project);

// Prepares the projects not being prepared already, once indexing and
// sync have settled (asked every 2 s, for an hour at most): stacks are made
// for each when the setting allows, then, project by project in id order,
// a ready summary goes to onPrepReady when one is set and the notice is on.
// Returns at once; the waiting happens off the main thread and ends when
// the studio goes.
void startPrep(Studio& studio, const std::unordered_set<ProjectID>& projects);

// Runs "make_stacks" with every moment for each project in id order when
// "stacks_on_index" is on; a failing project is logged and the others go
// on. Never throws.
void makeStacksAfterIndexing(Studio& studio, const std::unordered_set<ProjectID>& projects);

} // namespace tarnix
