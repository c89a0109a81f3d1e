#pragma once

#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "serve/mcp_tools.h"
#include "serve_fixture.h"
#include "store/clips.h"
#include "store/projects.h"
#include "store/shots.h"
#include "store/stacks.h"

namespace tarnix::testing {

// A project with a 10-second clip cut into four shots of 2.5 seconds, for
// the tools on stacks, selects, notes and exports. The clips' files are
// there, so exports find their media online.
struct StacksToolsTest : ::testing::Test, ToolCalls<StacksToolsTest> {
    void SetUp() override { quietLogs(); }

    ServerFixture server;
    Studio& studio = server.service.studio;
    StudioStore& store = *server.service.store;
    ProjectID project = createProject(store, "Shoot", {}, true).id;
    std::vector<Shot> shots = clipOf("A001.mov", 10, 4);

    std::vector<Shot> clipOf(const std::string& name, double duration, int count) {
        const std::filesystem::path file = server.service.dir / name;
        std::ofstream(file) << "media";
        const ClipID clip = addClip(store, project, file.string(), std::nullopt, MediaKind::video, std::nullopt)->id;
        updateClipProbe(store, clip, duration, 25, 16, 16, MediaKind::video, false, std::nullopt, std::nullopt);
        std::vector<NewShot> made;
        std::vector<float> vector(StudioStore::vectorValues, 0.0f);
        vector[0] = 1;
        const double length = duration / count;
        for (int k = 0; k < count; ++k) made.push_back({{k * length, (k + 1) * length}, k * length, vector});
        return replaceShots(store, clip, made);
    }

    std::string undoName() const { return studio.undoManager.undoActionName(); }
};

} // namespace tarnix::testing
