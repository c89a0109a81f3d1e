#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "store/clips.h"
#include "store/projects.h"
#include "store/shots.h"
#include "store/stacks.h"
#include "store/usage.h"
#include "studio_fixture.h"

namespace tarnix::testing {

// A project with a 10-second video clip of four shots, a photo and a clip
// without a length, for the commands on stacks, selects and notes.
struct StacksStudio {
    explicit StacksStudio(StudioAdapters adapters = plainAdapters()) : service(std::move(adapters)) {
        quietLogs();
        studio.onStacksChanged = [this] { ++stackChanges; };
    }

    StudioService service;
    Studio& studio = service.studio;
    StudioStore& store = *service.store;
    ProjectID project = createProject(store, "Shoot", {}, true).id;
    std::vector<Shot> video = clipOf("a.mov", MediaKind::video, 10, 4);
    Shot photo = clipOf("b.jpg", MediaKind::photo, 0, 1)[0];
    Shot lengthless = clipOf("c.mov", MediaKind::video, 0, 1)[0];
    int stackChanges = 0;

    std::vector<Shot> clipOf(const std::string& name, MediaKind kind, double duration, int shots) {
        const ClipID clip = addClip(store, project, "/footage/" + name, std::nullopt, kind, std::nullopt)->id;
        updateClipProbe(store, clip, duration, 25, 16, 16, kind, false, std::nullopt, std::nullopt);
        std::vector<NewShot> made;
        std::vector<float> vector(StudioStore::vectorValues, 0.0f);
        vector[0] = 1;
        for (int k = 0; k < shots; ++k) made.push_back({{k * 2.5, (k + 1) * 2.5}, k * 2.5, vector});
        return replaceShots(store, clip, made);
    }

    // A select written straight to the store, as preparation writes its
    // picks (with a moment) or as one the editor made earlier (without).
    Range select(StackID stack, std::optional<std::string> moment = std::nullopt, std::size_t shot = 0) {
        return insertRange(store, stack, video[shot].id, {1, 2}, std::nullopt, std::move(moment), "why");
    }

    // The ids of the stack's selects in position order, which must run from
    // 0 without gaps.
    std::vector<RangeID> order(StackID stack) {
        std::vector<RangeID> ids;
        for (const Range& range : ranges(store, stack)) {
            EXPECT_EQ(range.position, static_cast<std::int64_t>(ids.size()));
            ids.push_back(range.id);
        }
        return ids;
    }

    // The details of the timing rows of one command, oldest first.
    std::vector<std::optional<std::string>> timings(std::string_view action) {
        service.queue.drain();
        std::vector<std::optional<std::string>> details;
        for (const RecentTiming& row : recentTimings(store, action, 100)) details.insert(details.begin(), row.detail);
        return details;
    }

    // Makes the store refuse to update or delete the select, as a failing
    // disk would in the middle of a command.
    void failWritesOf(RangeID range) {
        StudioStore::Guard conn = store.connection();
        const std::string id = std::to_string(range.raw);
        conn->run("CREATE TEMP TRIGGER fail_update BEFORE UPDATE ON range WHEN OLD.id = " + id +
                  " BEGIN SELECT RAISE(ABORT, 'disk full'); END");
        conn->run("CREATE TEMP TRIGGER fail_delete BEFORE DELETE ON range WHEN OLD.id = " + id +
                  " BEGIN SELECT RAISE(ABORT, 'disk full'); END");
    }
};

} // namespace tarnix::testing
