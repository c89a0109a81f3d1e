/*
 * Connects the lane tuner to the indexer's state and to the store. A pump start picks the volume
 * and its tuner, each finished clip feeds that tuner, and the count it settles on is saved under
 * the same volume. Values are copied out of withState before the store is used, and results are
 * put back in a second call.
 */
#include "core/indexing/lane_tuning.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "core/indexing/stage_support.h"
#include "core/studio/volume_identity.h"
#include "domain/base/dropped_failure.h"
#include "store/clips.h"
#include "store/upkeep.h"
#include "store/usage.h"

namespace tarnix {

namespace {

// A failed read counts as no rows, from which rateOf gives no rate.
std::vector<RecentTiming> timingsOrNone(StudioStore& store, std::string_view action, std::int64_t limit) {
    try {
        return recentTimings(store, action, limit);
    } catch (...) {
        return {};
    }
}

} // namespace

std::string tuningVolume(const std::filesystem::path& file) {
    std::error_code error;
    // The overload with an error code does not throw for a path that cannot be examined; it
    // reports false, which ends in "/".
    if (!std::filesystem::exists(file, error)) return "/";
    const VolumeIdentity volume = volumeIdentity(SystemVolumes().volumes(), file);
    // A volume without a UUID is tuned by where it is mounted.
    return volume.uuid.starts_with("mount:") ? volume.mount : volume.uuid;
}

void tuneForVolume(Indexer& indexer) {
    if (indexer.lanesOverride) return;
    const std::optional<ClipID> first = indexer.withState([](Indexer::State& state) -> std::optional<ClipID> {
        if (state.queue.empty()) return std::nullopt;
        return state.queue.front();
    });
    if (!first) return;
    const std::optional<Clip> loaded = clipQuietly(indexer, *first);
    if (!loaded) return;
    const std::string volume = tuningVolume(loaded->path);
    // If nothing is stored, or the read fails, this default tuner stays and measures from 2 lanes.
    LaneTuner tuner;
    dropFailure("read the volume tuning", [&] {
        if (std::optional<VolumeTuning> stored = volumeTuning(*indexer.store, volume))
            tuner = LaneTuner::fixedAt(stored->lanes);
    });
    // Volume and tuner are replaced together, so that a result is never saved under a volume it
    // was not measured for.
    indexer.withState([&](Indexer::State& state) {
        state.volume = volume;
        state.tuner = tuner;
    });
}

void recordLaneSample(Indexer& indexer, std::int64_t generation, double footage) {
    const LaneTuner::Instant now = indexer.clock.now();
    struct Choice {
        std::string volume;
        std::int64_t lanes = 0;
        double rate = 0;
    };
    const std::optional<Choice> settled = indexer.withState([&](Indexer::State& state) -> std::optional<Choice> {
        const IndexerRun& run = state.run;
        if (run.workingSince) {
            // The shown rate is footage over the time since work began: 300 s decoded in 20 s
            // gives 15. The first 2 s are left out as too short to divide by. This part runs even
            // with a lane override.
            const double elapsed = std::chrono::duration<double>(now - *run.workingSince).count();
            if (elapsed > 2 && run.footageDecoded > 0) state.visualRate = run.footageDecoded / elapsed;
        }
        if (indexer.lanesOverride) return std::nullopt;
        LaneTuner& tuner = state.tuner;
        // record also returns true when it merely moves on to the next count; only the settling
        // change is saved. A tuner made by fixedAt never gets past this, as its record returns
        // false.
        if (!tuner.record(generation, now, footage) || !tuner.settled || !state.volume || tuner.measured.empty())
            return std::nullopt;
        const auto own = tuner.measured.find(tuner.lanes);
        const double rate = own != tuner.measured.end()
                                ? own->second
                                : std::max_element(tuner.measured.begin(), tuner.measured.end(), [](auto& a, auto& b) {
                                      return a.second < b.second;
                                  })->second;
        return Choice{*state.volume, tuner.lanes, rate};
    });
    if (!settled) return;
    try {
        setVolumeTuning(*indexer.store, settled->volume, settled->lanes, settled->rate);
    } catch (...) {
        // The count is measured again at the next pump start.
    }
}

void seedRates(Indexer& indexer) {
    // The exchange reads and sets the flag in one step, so only the first call goes on to the
    // store.
    const bool seeded = indexer.withState([](Indexer::State& state) { return std::exchange(state.seeded, true); });
    if (seeded) return;
    const std::optional<double> visual = rateOf(timingsOrNone(*indexer.store, "index_visual", 5));
    const std::optional<double> audio = rateOf(timingsOrNone(*indexer.store, "index_audio", 20));
    indexer.withState([&](Indexer::State& state) {
        state.visualRate = visual;
        state.audioRate = audio;
    });
}

} // namespace tarnix
