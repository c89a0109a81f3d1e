#pragma once

#include <string>
#include <vector>

#include "app/pieces/speech_language_host.h"
#include "app/search/scope_host.h"

namespace tarnix::testing {

// Stands in for the window around the project menu: writes down each
// command it is asked for as "command project" ("follow" adds the folder and
// "on" or "off", "merge" the project merged into), and hands out the speech
// menu the test gives, asking nothing over no window.
struct RecordingScopeHost final : ScopeHost, SpeechLanguageHost {
    std::vector<std::string> calls;
    SpeechLanguageMenu* speech = nullptr;

    void makeCurrent(ProjectID project) override { record("current", project); }
    void addMedia(ProjectID project) override { record("add", project); }
    void updateFromPackage(ProjectID project) override { record("update", project); }
    void followFolder(ProjectID project, const std::string& folder, bool follow) override {
        record("follow", project, folder + (follow ? " on" : " off"));
    }
    void mergeProject(ProjectID from, ProjectID into) override { record("merge", from, std::to_string(into.raw)); }
    void publishProject(ProjectID project) override { record("publish", project); }
    void reindexProjectAudio(ProjectID project) override { record("audio", project); }
    void relabelProjectShots(ProjectID project) override { record("relabel", project); }
    void askToReindex(ProjectID project) override { record("reindex", project); }
    void askToDelete(ProjectID project) override { record("delete", project); }
    void showFailedClips() override { calls.push_back("failed"); }
    SpeechLanguageMenu* speechLanguageMenu(ProjectID) override { return speech; }

    QWidget* questionWindow() override { return nullptr; }
    void speechLanguageChanged(std::optional<ProjectID>, const std::optional<Reindexed>&) override {}

private:
    void record(const std::string& command, ProjectID project, const std::string& more = {}) {
        calls.push_back(command + " " + std::to_string(project.raw) + (more.empty() ? "" : " " + more));
    }
};

} // namespace tarnix::testing
