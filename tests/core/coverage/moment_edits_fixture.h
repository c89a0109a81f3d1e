#pragma once

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/coverage/project_moments.h"
#include "core/studio/studio_error.h"
#include "store/moments.h"
#include "store/projects.h"
#include "store/studio_store.h"
#include "store/usage.h"
#include "support/studio_fixture.h"

namespace tarnix::testing {

// A project on the always-on moments, edited by the commands that change
// several of its rows at once.
struct MomentEditsTest : ::testing::Test {
    void SetUp() override { quietLogs(); }

    StudioService service;
    Studio& studio = service.studio;
    StudioStore& store = *service.store;
    ProjectID project = createProject(store, "Shoot", {}, true).id;

    std::optional<Moment> listed(const std::string& key) {
        const std::vector<Moment> all = moments(studio, project);
        const auto found =
            std::find_if(all.begin(), all.end(), [&](const Moment& moment) { return moment.key == key; });
        return found == all.end() ? std::nullopt : std::optional(*found);
    }

    std::optional<MomentRow> row(const std::string& packKey) {
        for (const MomentRow& row : moments(store, project))
            if (row.packKey == packKey) return row;
        return std::nullopt;
    }

    // The store refuses to write the row of this name, as a failing disk
    // would in the middle of a command.
    void failWritesNamed(const std::string& name) {
        StudioStore::Guard conn = store.connection();
        for (const char* event : {"INSERT", "UPDATE"})
            conn->run(std::string("CREATE TEMP TRIGGER fail_") + event + " BEFORE " + event +
                      " ON moment WHEN NEW.name = '" + name + "' BEGIN SELECT RAISE(ABORT, 'disk full'); END");
    }

    std::string refusal(const std::function<void()>& command) {
        try {
            command();
            return "";
        } catch (const std::exception& error) {
            return error.what();
        }
    }

    std::size_t runs(std::string_view command) {
        service.queue.drain();
        return recentTimings(store, command, 100).size();
    }
};

} // namespace tarnix::testing
