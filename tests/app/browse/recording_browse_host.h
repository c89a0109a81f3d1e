#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>
#include <optional>
#include <utility>
#include <vector>

#include "app/browse/browse_host.h"
#include "app/pieces/thumbnail_cache.h"
#include "app/search/results_grid_controller.h"

namespace tarnix::testing {

// Stands in for the window around the browse area: answers with the
// project and mode the test sets, and writes down what the area tells it.
// The results grid is the search area's own, as in the window, so that a
// test reads the shots and empty states a user would see; the window is a
// plain widget for the browse box to show in.
struct RecordingBrowseHost final : BrowseHost {
    explicit RecordingBrowseHost(StudioLink& studio)
        : cache(studio), grid(new ResultsGridController(studio, cache, &window)) {}

    // The cache before the window: the grid in the window reads it to its
    // end.
    ThumbnailCache cache;
    QWidget window;
    ResultsGridController* const grid;

    std::optional<ProjectID> project;
    Browse mode = Browse::results;
    // Each mode chosen, in order.
    std::vector<Browse> chosen;
    QStringList statuses;
    QWidget* passBar = nullptr;
    int cullPassesEnded = 0;
    int cullShown = 0;
    int gridKeys = 0;
    QString query;
    QString placeholder;
    // The query text of each search run.
    std::vector<QString> searched;
    // Each hit the viewer was asked to show, with its range.
    std::vector<std::pair<ShotResult, TimeRange>> viewed;

    std::optional<ProjectID> currentProject() const override { return project; }
    Browse browse() const override { return mode; }
    void browseChosen(Browse browse) override {
        mode = browse;
        chosen.push_back(browse);
    }
    void showStatus(const QString& text) override { statuses << text; }

    void placePassBar(QWidget& bar) override { passBar = &bar; }
    void endCullPass() override { ++cullPassesEnded; }
    void showCull() override { ++cullShown; }

    QWidget& resultsView() override { return *grid; }
    ThumbnailCache& thumbnails() override { return cache; }
    void showResults(std::vector<ShotResult> results, const EmptyStateView::State& empty, bool fresh) override {
        grid->setResults(std::move(results), empty, fresh);
    }
    void showReasons(bool shown) override {
        grid->showsReasons = shown;
        grid->reloadData();
    }
    void keysToGrid() override { ++gridKeys; }

    QString queryText() const override { return query; }
    void setQueryText(const QString& text) override { query = text; }
    void setQueryPlaceholder(const QString& text) override { placeholder = text; }
    void runSearch() override { searched.push_back(query); }

    void showInViewer(const ShotResult& hit, TimeRange range) override { viewed.emplace_back(hit, range); }

    // The last thing the status line said; empty before anything.
    QString status() const { return statuses.isEmpty() ? QString() : statuses.back(); }
};

} // namespace tarnix::testing
