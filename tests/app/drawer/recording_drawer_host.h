#pragma once

#include <QString>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "app/drawer/drawer_host.h"
#include "app/main_window/export_banner.h"

namespace tarnix::testing {

// Stands in for the window around a drawer: writes down what the drawer and
// its export sheet tell it, and hands an export's notice to a banner when
// the test gives one.
struct RecordingDrawerHost final : DrawerHost {
    std::optional<Project> project;
    std::vector<QString> said;
    int toggles = 0;
    // Called as the drawer asks to open or shut, to do what the window does.
    std::function<void()> atToggle;
    int coverageOpened = 0;
    std::vector<std::optional<Stack>> stacksChosen;
    int itemsShown = 0;
    std::vector<std::pair<std::vector<StackItem>, int>> previews;
    std::vector<double> seeks;
    std::vector<RangeID> sourcesAsked;
    std::vector<ShotID> searchedLike;
    int revealedInFileManager = 0;
    ExportBanner* banner = nullptr;

    std::optional<Project> currentProject() const override { return project; }
    void showStatus(const QString& text) override { said.push_back(text); }
    void toggleExpanded() override {
        ++toggles;
        if (atToggle) atToggle();
    }
    void openCoverage() override { ++coverageOpened; }
    void stackChosen(const std::optional<Stack>& stack) override { stacksChosen.push_back(stack); }
    void showItem(const std::optional<StackItem>&) override { ++itemsShown; }
    void preview(const std::vector<StackItem>& items, int start) override { previews.emplace_back(items, start); }
    void seekPreview(double seconds) override { seeks.push_back(seconds); }
    void revealSource(const StackItem& item) override { sourcesAsked.push_back(item.range.id); }
    void searchLike(const Shot& shot) override { searchedLike.push_back(shot.id); }
    void revealInFileManager() override { ++revealedInFileManager; }
    void showExported(const QString& title, const std::optional<QString>& openTitle, std::function<void()> open,
                      std::function<void()> reveal, const QString& note) override {
        if (banner != nullptr) banner->showExport(title, openTitle, std::move(open), std::move(reveal), note);
    }
};

} // namespace tarnix::testing
