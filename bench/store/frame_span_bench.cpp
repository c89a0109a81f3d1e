/*
 * Times how frame spans are written to and read from a studio database in a temporary folder. One
 * benchmark takes a whole studio of 100 clips, its set-up included; the other two take one clip's
 * write and read apart. They share the same generated hour of frames, and each inserts a project
 * row by plain SQL first, as the clips are added under project 1.
 */
#include <benchmark/benchmark.h>

#include "store/clips.h"
#include "store/frames.h"
#include "store/studio_store.h"
#include "support/temp_dir.h"

namespace {

using namespace tarnix;

// 100 hours of footage sampled at 2 frames a second, as 100 one-hour clips:
// every clip's frames are written in one transaction and read back.
constexpr int clips = 100;
constexpr int framesPerClip = 3600 * 2;

std::vector<Frame> hourOfFrames() {
    std::vector<Frame> frames(framesPerClip);
    // The fill repeats every 97 frames: frame 98 holds 1/97 throughout, as frame 1 does.
    for (int i = 0; i < framesPerClip; ++i) {
        frames[i].time = i * 0.5;
        frames[i].embedding.assign(StudioStore::vectorValues, static_cast<float>(i % 97) / 97);
    }
    return frames;
}

void WriteAndReadHundredHours(benchmark::State& state) {
    const std::vector<Frame> frames = hourOfFrames();
    // Worked out from the frame count and not measured on disk: 4 bytes for each float of the
    // vector and 9 more a frame.
    const double bytesPerClip = framesPerClip * (8.0 + 1.0 + 4.0 * StudioStore::vectorValues);
    for (auto _ : state) {
        // Made anew inside the timed loop, so creating the database and adding the clips count
        // towards the time.
        testing::TempDir dir;
        StudioStore store(dir / "Studio.sqlite");
        Connection sql((dir / "Studio.sqlite").string());
        sql.run("INSERT INTO project (name, created_at) VALUES ('bench', 0)");
        std::vector<ClipID> ids;
        for (int c = 0; c < clips; ++c)
            ids.push_back(addClip(store, ProjectID(1), "/bench/" + std::to_string(c), std::nullopt, MediaKind::video,
                                  std::nullopt)
                              ->id);
        for (ClipID id : ids) store.transaction([&] { writeFrameSpan(store, id, frames); });
        std::size_t read = 0;
        for (ClipID id : ids) read += frameSpans(store, id).size();
        benchmark::DoNotOptimize(read);
    }
    // Written and read once each per iteration.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * 2 * clips * bytesPerClip));
}
BENCHMARK(WriteAndReadHundredHours)->Unit(benchmark::kSecond)->Iterations(1);

void WriteHourClip(benchmark::State& state) {
    const std::vector<Frame> frames = hourOfFrames();
    testing::TempDir dir;
    StudioStore store(dir / "Studio.sqlite");
    Connection sql((dir / "Studio.sqlite").string());
    sql.run("INSERT INTO project (name, created_at) VALUES ('bench', 0)");
    const ClipID id = addClip(store, ProjectID(1), "/bench/one", std::nullopt, MediaKind::video, std::nullopt)->id;
    // From the second iteration on, the clip already has its frames when they are written again.
    for (auto _ : state) store.transaction([&] { writeFrameSpan(store, id, frames); });
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * framesPerClip * (9.0 + 3072.0)));
}
BENCHMARK(WriteHourClip)->Unit(benchmark::kMillisecond);

void ReadHourClip(benchmark::State& state) {
    testing::TempDir dir;
    StudioStore store(dir / "Studio.sqlite");
    Connection sql((dir / "Studio.sqlite").string());
    sql.run("INSERT INTO project (name, created_at) VALUES ('bench', 0)");
    const ClipID id = addClip(store, ProjectID(1), "/bench/one", std::nullopt, MediaKind::video, std::nullopt)->id;
    // Written once before the loop, which then times reading alone.
    store.transaction([&] { writeFrameSpan(store, id, hourOfFrames()); });
    for (auto _ : state) benchmark::DoNotOptimize(frameSpans(store, id));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * framesPerClip * (9.0 + 3072.0)));
}
BENCHMARK(ReadHourClip)->Unit(benchmark::kMillisecond);

} // namespace
