/*
 * Times the coverage sheet of one project whose shots sit in an index filled mostly by another.
 * Setup builds both projects' clips through the same helper, links the first one's clips into sync
 * groups by camera and adds the moments. One untimed call to coverage comes before the loop, so
 * the timed calls leave out the cost of the first load.
 */
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/coverage/coverage_sheet.h"
#include "core/coverage/moment_rows.h"
#include "store/clips.h"
#include "store/projects.h"
#include "store/shots.h"
#include "store/studio_store.h"
#include "store/sync.h"
#include "support/studio_fixture.h"

namespace {

using namespace tarnix;

// Clips of 1000 seconds cut into 100 shots of 10 seconds.
constexpr int shotsPerClip = 100;
constexpr int cameras = 4;

// Spread over a few axes so that searches rank them apart.
std::vector<float> shotVector(int clip, int shot) {
    // The three axes lie in separate ranges, 0 to 63, 64 to 100 and 128 to 138, so they never
    // share a slot and one norm fits every shot. Clip 1, shot 5 has seed 105 and sets axes 41, 95
    // and 134.
    std::vector<float> vector(StudioStore::vectorValues, 0.0f);
    const int seed = clip * shotsPerClip + shot;
    vector[static_cast<std::size_t>(seed % 64)] = 1.0f;
    vector[static_cast<std::size_t>(64 + seed % 37)] = 0.5f;
    vector[static_cast<std::size_t>(128 + seed % 11)] = 0.25f;
    const float norm = std::sqrt(1.0f + 0.25f + 0.0625f);
    for (float& value : vector) value /= norm;
    return vector;
}

ClipID indexedClip(StudioStore& store, ProjectID project, int number, const std::string& camera) {
    std::vector<NewShot> shots;
    for (int i = 0; i < shotsPerClip; ++i)
        shots.push_back({{i * 10.0, i * 10.0 + 10}, i * 10.0 + 5, shotVector(number, i)});
    const ClipID clip =
        addClip(store, project, "/bench/" + std::to_string(number) + ".mov", std::nullopt, MediaKind::video, 1000)->id;
    replaceShots(store, clip, shots);
    // The division is whole, so clips 4 to 7 share one start, 1200 seconds after clips 0 to 3.
    updateClipProbe(store, clip, 1000, 25, 1920, 1080, MediaKind::video, true, camera,
                    Date{1714694400.0 + (number / cameras) * 1200.0});
    setIndexState(store, clip, IndexState::indexed, std::nullopt);
    return clip;
}

// The sheet of a project of 40 moments and 5k shots on four synced cameras,
// inside an index of 200k shots (the rest in another project in search).
void CoverageSheetOfSyncedProject(benchmark::State& state) {
    const int projectShots = static_cast<int>(state.range(0));
    const int indexShots = static_cast<int>(state.range(1));
    tarnix::testing::StudioService service;
    Studio& studio = service.studio;
    StudioStore& store = *service.store;
    const ProjectID project = createProject(store, "wedding", {}, true).id;
    const ProjectID other = createProject(store, "archive", {}, true).id;
    std::vector<ClipID> group;
    for (int c = 0; c < projectShots / shotsPerClip; ++c) {
        const ClipID clip =
            indexedClip(store, project, c, "Cam " + std::string(1, static_cast<char>('A' + c % cameras)));
        // Emptied at each first camera, so that front() is that clip: clip 5 refers to clip 4 at
        // offset 0.5, and clip 4 to itself at 0.
        if (c % cameras == 0) group.clear();
        group.push_back(clip);
        ClipSync row = ClipSync::reference(clip);
        row.referenceID = group.front();
        row.offset = 0.5 * (c % cameras);
        upsertSync(store, row);
    }
    // Numbering from 100000 keeps these paths apart from the project's own.
    for (int c = 0; c < (indexShots - projectShots) / shotsPerClip; ++c)
        indexedClip(store, other, 100000 + c, "Archive");
    for (int m = 0; m < 40; ++m)
        addMoment(studio, project, "Moment " + std::to_string(m), "moment " + std::to_string(m), std::nullopt, {});
    coverage(studio, project); // loads the index

    for (auto _ : state) benchmark::DoNotOptimize(coverage(studio, project));
}
BENCHMARK(CoverageSheetOfSyncedProject)->Args({5000, 200000})->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
