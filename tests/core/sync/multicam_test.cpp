/*
 * Checks how clips synced to one another become a multicam: which clips form angles, how those are
 * named and where each clip lands. Two helpers build clips and sync rows in memory, and the last
 * test lets a Studio's loaded sync rows choose the group.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/sync/multicam_angles.h"
#include "core/sync/syncing_state.h"
#include "support/studio_fixture.h"

namespace tarnix {
namespace {

Clip camera(std::int64_t id, const std::string& label, double duration, MediaKind kind = MediaKind::video) {
    Clip clip;
    clip.id = ClipID(id);
    clip.filename = std::to_string(id);
    clip.filename.append(".mov");
    clip.cameraLabel = label;
    clip.duration = duration;
    clip.kind = kind;
    return clip;
}

// Clip 1 is the reference of each row, even its own, so offsets are seconds on clip 1's clock.
std::pair<Clip, ClipSync> member(const Clip& clip, double offset) {
    return {clip, {clip.id, ClipID(1), offset, 1, 1, ClipSync::Assigned::automatic, ClipSync::Basis::audio}};
}

std::vector<std::string> angleNames(const std::optional<FCPXML::Multicam>& multicam) {
    std::vector<std::string> names;
    if (multicam)
        for (const auto& angle : multicam->angles) names.push_back(angle.name);
    return names;
}

TEST(MulticamTest, CamerasBecomeAnglesInTheOrderTheyStart) {
    const auto multicam = buildMulticam({member(camera(1, "B", 60), 0), member(camera(2, "A", 60), -5)});
    ASSERT_TRUE(multicam);
    EXPECT_EQ(multicam->name, "A Multicam");
    EXPECT_EQ(angleNames(multicam), (std::vector<std::string>{"A", "B"}));
    // The earliest start, -5, becomes zero, so the clip at 0 moves to 0 - (-5) = 5.
    EXPECT_EQ(multicam->angles[0].clips[0].at, 0);
    EXPECT_EQ(multicam->angles[1].clips[0].at, 5);
}

TEST(MulticamTest, OverlappingClipsOfOneCameraTakeLanes) {
    struct Case {
        double secondStart;
        std::vector<std::string> angles;
    };
    // The first clip runs 0..10.
    for (const Case& c : {Case{9, {"Cam 1", "Cam 2"}}, Case{9.5, {}}, Case{12, {}}}) {
        // At 9 the clips share 1 s and need two numbered lanes. At 9.5 they share 0.5 s and at 12
        // nothing, so they stay on one angle and no multicam is built, which angleNames gives as
        // an empty list.
        const auto multicam =
            buildMulticam({member(camera(1, "Cam", 10), 0), member(camera(2, "Cam", 10), c.secondStart)});
        EXPECT_EQ(angleNames(multicam), c.angles) << c.secondStart;
    }
    // The photo is no angle, and one camera alone makes no multicam.
    EXPECT_FALSE(buildMulticam({member(camera(1, "A", 10), 0), member(camera(2, "B", 10, MediaKind::photo), 0)}));
}

TEST(MulticamTest, OnlyTheClipsGroupFromTheLoadedRows) {
    testing::StudioService service;
    Studio& studio = service.studio;
    const Clip a = camera(1, "A", 30);
    const Clip b = camera(2, "B", 30);
    const Clip elsewhere = camera(3, "C", 30);
    studio.sync.syncByClip[a.id] = ClipSync::reference(a.id);
    studio.sync.syncByClip[b.id] = member(b, 3).second;
    studio.sync.syncByClip[elsewhere.id] = ClipSync::reference(elsewhere.id);
    EXPECT_EQ(angleNames(multicamAngles(studio, a.id, {a, b, elsewhere})), (std::vector<std::string>{"A", "B"}));
    // Clip 9 has no sync row. In the next check only b is passed in, too few for a multicam.
    EXPECT_FALSE(multicamAngles(studio, ClipID(9), {a, b}));
    EXPECT_FALSE(multicamAngles(studio, a.id, {b}));
}

} // namespace
} // namespace tarnix
