#pragma once

#include <QApplication>
#include <QDateTime>
#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "app/main_window/explore_flow.h"
#include "app/main_window/main_view_controller.h"
#include "app/search/search_flow.h"
#include "app/studio_on_thread.h"
#include "store/projects.h"
#include "support/work_area_probe.h"

namespace tarnix::testing {

// A wall-clock moment of 14 June 2024 in local time.
inline Date localTime(int hour, int minute, int second = 0, int day = 14) {
    return Date{double(QDateTime(QDate(2024, 6, day), QTime(hour, minute, second), Qt::LocalTime).toMSecsSinceEpoch()) /
                1000.0};
}

inline Clip browseClip(std::int64_t id, double duration = 60) {
    Clip clip;
    clip.id = ClipID{id};
    clip.filename = "C";
    clip.filename += std::to_string(id);
    clip.filename += ".mov";
    clip.path = "/footage/" + clip.filename;
    clip.duration = duration;
    clip.fps = 25;
    clip.width = 1920;
    clip.height = 1080;
    return clip;
}

// A hit of a shot of its own clip, numbered by id.
inline ShotResult browseResult(std::int64_t shot, std::vector<ShotResult> takes = {}) {
    const Clip clip = browseClip(shot);
    ShotResult result(Shot{ShotID{shot}, clip.id, {0, 5}, 2, false}, clip, 1, 2, std::nullopt, {}, {}, false, {});
    result.takes = std::move(takes);
    return result;
}

inline LookAlikeGroup group(std::string name, std::vector<std::int64_t> shots, std::vector<std::int64_t> repeats = {}) {
    LookAlikeGroup made;
    made.name = std::move(name);
    for (const std::int64_t shot : shots) made.results.push_back(browseResult(shot));
    made.best = made.results.front().shot.id;
    made.shots = std::int64_t(shots.size() + repeats.size());
    for (const std::int64_t shot : repeats) made.repeats.push_back(ShotID{shot});
    made.times = {localTime(10, 0)};
    return made;
}

// A main view over a real studio with one project in search, whose
// searches and explore commands are recorded; the explore commands answer
// from what the test puts in place of the studio's.
struct BrowseWindow {
    StudioOnThread service;
    ProjectID project = service.thread.run([this] { return createProject(*service.store, "Shoot", {}, true).id; });
    std::unique_ptr<MainViewController> owned = std::make_unique<MainViewController>(*service.link);
    MainViewController& main = *owned;
    ExploreFlow& flow = *testing::probe(main).explore();
    ExploreViews& explore = flow.explore;

    std::mutex mutex;
    std::vector<SearchRequest> asked;
    std::function<SearchAnswer(Studio&, const SearchRequest&)> real = testing::probe(main).search()->command;

    BrowseWindow() {
        testing::probe(main).search()->command = [this](Studio& studio, const SearchRequest& ask) {
            {
                const std::lock_guard lock(mutex);
                asked.push_back(ask);
            }
            return real(studio, ask);
        };
        main.resize(1300, 860);
        main.show();
        QApplication::processEvents();
        std::vector<Project> projects = service.thread.run([this] { return tarnix::projects(*service.store); });
        main.projects.current = projects.front();
        main.projects.set(std::move(projects));
        settle();
    }

    ~BrowseWindow() {
        service.thread.run([] {});
    }

    std::vector<SearchRequest> asks() {
        const std::lock_guard lock(mutex);
        return asked;
    }
    std::size_t searches() { return asks().size(); }

    // Lets queued work on both threads run out: posted tasks, studio
    // commands and their answers.
    void settle() {
        for (int round = 0; round < 4; ++round) {
            service.thread.run([] {});
            for (int turn = 0; turn < 5; ++turn) QApplication::processEvents(QEventLoop::AllEvents, 5);
        }
    }
};

} // namespace tarnix::testing
