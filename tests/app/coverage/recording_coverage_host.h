#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "app/coverage/coverage_host.h"

namespace tarnix::testing {

// Stands in for the window around the coverage sheet: answers with the
// project, the sheet read and the viewer's alternate the test sets, and
// writes down what the sheet tells it. The story slot is a window of its
// own that holds the sheet and, as the window's slot does, hides it while
// an empty state shows.
struct RecordingCoverageHost final : CoverageHost {
    std::optional<ProjectID> project;
    QWidget slot;
    QPointer<QWidget> sheet;
    // The status line's text, the latest said.
    QString status;
    bool spinnerShown = false;
    std::optional<EmptyStateView::State> emptyState;
    std::optional<std::pair<ProjectID, std::int64_t>> read;
    int cullShows = 0;
    std::vector<QString> searches;
    std::vector<MomentPick> picksShown;
    std::optional<std::pair<RangeID, Alternate>> alternate;
    std::vector<StackID> stacksShown;
    bool makeable = false;

    RecordingCoverageHost() { slot.resize(1440, 900); }

    std::optional<ProjectID> currentProject() const override { return project; }
    void showStatus(const QString& text) override { status = text; }

    void showSheet(QWidget& shown) override {
        sheet = &shown;
        shown.setParent(&slot);
        shown.setGeometry(slot.rect());
        shown.setVisible(!emptyState);
    }
    void showSpinner(bool shown) override { spinnerShown = shown; }
    void showEmptyState(const std::optional<EmptyStateView::State>& state) override {
        emptyState = state;
        if (sheet) sheet->setVisible(!state);
    }
    std::optional<std::pair<ProjectID, std::int64_t>> sheetRead() const override { return read; }
    void setSheetRead(ProjectID sheetProject, std::int64_t generation) override {
        read = std::pair(sheetProject, generation);
    }

    // Switching areas and projects is the window's alone.
    void openInStory(ProjectID) override {}
    void showStory() override {}
    void showCull() override { ++cullShows; }
    void search(const QString& text) override { searches.push_back(text); }
    void showPick(const MomentPick& pick) override { picksShown.push_back(pick); }

    std::optional<std::pair<RangeID, Alternate>> chosenAlternate() const override { return alternate; }
    void showStack(StackID stack) override { stacksShown.push_back(stack); }
    void makeStacksPossible(bool possible) override { makeable = possible; }
};

} // namespace tarnix::testing
