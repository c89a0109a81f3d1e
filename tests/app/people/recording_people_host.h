#pragma once

#include <QString>
#include <QWidget>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/people/people_host.h"

namespace tarnix::testing {

// Stands in for the window around the people and rules pages: answers with
// the project the test sets and a window for the questions, and writes down
// what the pages tell it. A search in cull is written down as the query it
// would make of `typed`.
struct RecordingPeopleHost final : PeopleHost {
    std::optional<Project> project;
    mutable QWidget window;
    std::vector<QString> said;
    int tagReloads = 0;
    int searches = 0;
    std::string typed;
    std::vector<std::string> cullQueries;

    const std::optional<Project>& currentProject() const override { return project; }
    QWidget* questionWindow() const override { return window.isVisible() ? &window : nullptr; }
    void showStatus(const QString& text) override { said.push_back(text); }
    void holdStatus(const QString& text) override { said.push_back(text); }
    void tagsChanged() override { ++tagReloads; }
    // Answered at once.
    void searchAgain(std::function<void()> answered) override {
        ++searches;
        if (answered) answered();
    }
    void searchInCull(const std::function<std::string(const std::string& typed)>& rewrite) override {
        cullQueries.push_back(rewrite(typed));
    }
};

} // namespace tarnix::testing
