#pragma once

#include <QString>
#include <functional>
#include <optional>
#include <vector>

#include "app/labels/labels_host.h"

namespace tarnix::testing {

// Stands in for the window around the labels page: answers with the
// project the test sets, searching in it as the window does by default, and
// writes down what the page tells it.
struct RecordingLabelsHost final : LabelsHost {
    std::optional<Project> project;
    std::vector<QString> said;
    int libraryShows = 0;
    int searches = 0;
    std::vector<ShotID> shotsLike;

    const std::optional<Project>& currentProject() const override { return project; }
    SearchScope searchScope() const override {
        return SearchScope::focused(SearchFocus::project,
                                    project ? std::optional<ProjectID>(project->id) : std::nullopt);
    }
    void showStatus(const QString& text) override { said.push_back(text); }
    void holdStatus(const QString& text) override { said.push_back(text); }
    void showLabelsInLibrary() override { ++libraryShows; }
    // Answered at once.
    void searchAgain(std::function<void()> answered) override {
        ++searches;
        if (answered) answered();
    }
    void showShotsLike(ShotID shot) override { shotsLike.push_back(shot); }
};

} // namespace tarnix::testing
