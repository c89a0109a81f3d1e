#pragma once

#include <string>

#include "domain/base/id.h"

namespace tarnix {

class SpeechLanguageMenu;

// What a project's command menu asks of the window it sits in, which
// implements it: each item's command, carried out on the project the item
// names, the object behind its "Speech Language" submenu, and the list of
// failed clips. The scope knows none of the window's flows.
class ScopeHost {
public:
    virtual ~ScopeHost() = default;

    virtual void makeCurrent(ProjectID project) = 0;
    // The project becomes current and files chosen in the open panel are
    // added into it.
    virtual void addMedia(ProjectID project) = 0;
    virtual void updateFromPackage(ProjectID project) = 0;
    virtual void followFolder(ProjectID project, const std::string& folder, bool follow) = 0;
    // Merges the first project into the second.
    virtual void mergeProject(ProjectID from, ProjectID into) = 0;
    virtual void publishProject(ProjectID project) = 0;
    virtual void reindexProjectAudio(ProjectID project) = 0;
    virtual void relabelProjectShots(ProjectID project) = 0;
    // These two ask first.
    virtual void askToReindex(ProjectID project) = 0;
    virtual void askToDelete(ProjectID project) = 0;
    virtual void showFailedClips() = 0;

    // The object that fills the project's "Speech Language" submenu; the
    // host keeps one per project, so it outlives the menu. None leaves the
    // submenu out.
    virtual SpeechLanguageMenu* speechLanguageMenu(ProjectID project) = 0;
};

} // namespace tarnix
