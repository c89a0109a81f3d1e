#pragma once

#include <QString>
#include <QStringList>
#include <filesystem>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "app/kit/file_panel.h"

namespace tarnix::testing {

// Answers the open and save panels of one test as the person would, and
// keeps the panels asked; afterwards the panels are real again.
struct PanelAnswers {
    using Answering = std::function<std::optional<QStringList>(const FilePanel&)>;

    // Every panel answers `answer` (nothing: cancelled).
    explicit PanelAnswers(std::optional<QStringList> answer = std::nullopt) : answer(std::move(answer)) { install(); }
    // Each panel answers what `answering` says of it.
    explicit PanelAnswers(Answering answering) : answering(std::move(answering)) { install(); }
    PanelAnswers(const PanelAnswers&) = delete;
    PanelAnswers& operator=(const PanelAnswers&) = delete;
    ~PanelAnswers() { FilePanel::hook = nullptr; }

    void choose(const std::filesystem::path& path) { answer = QStringList{QString::fromStdString(path.string())}; }

    std::optional<QStringList> answer;
    Answering answering;
    std::vector<FilePanel> asked;

private:
    void install() {
        FilePanel::hook = [this](const FilePanel& panel, const FilePanel::Chosen& chosen) {
            asked.push_back(panel);
            chosen(answering ? answering(panel) : answer);
        };
    }
};

} // namespace tarnix::testing
