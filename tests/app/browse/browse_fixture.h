#pragma once

#include <QApplication>
#include <QDateTime>
#include <QVBoxLayout>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/browse/browse_box.h"
#include "app/browse/explore_flow.h"
#include "app/studio_on_thread.h"
#include "recording_browse_host.h"
#include "store/projects.h"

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

// The browse area over a real studio with one project, in a stand-in for
// the window that records what the area tells it; the explore commands
// answer from what the test puts in place of the studio's.
struct BrowseBench {
    StudioOnThread service;
    ProjectID project = service.thread.run([this] { return createProject(*service.store, "Shoot", {}, true).id; });
    RecordingBrowseHost host{*service.link};
    BrowseBox* box = new BrowseBox(*host.grid, &host.window);
    ExploreFlow flow{host, *service.link, *box};
    ExploreViews& explore = flow.explore;

    BrowseBench() {
        host.project = project;
        auto* fill = new QVBoxLayout(&host.window);
        fill->setContentsMargins(0, 0, 0, 0);
        fill->addWidget(box);
        host.window.resize(900, 860);
        host.window.show();
        QApplication::processEvents();
        settle();
    }

    ~BrowseBench() {
        service.thread.run([] {});
    }

    void settle() { service.drain(); }
};

} // namespace tarnix::testing
