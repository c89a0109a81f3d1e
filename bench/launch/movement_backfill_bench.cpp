/*
 * Times readMovement on an invented one-hour clip, then checks how far its reduced pictures change
 * the result. The setup fills a temporary studio by hand with a clip row, proxy sequences drawn by
 * panned and a list of shots, since no indexing runs here to write them. After the timed loop the
 * same proxies are read in two ways, through movementFrames and at full size, and both lists go
 * through shotMovement to be compared shot by shot. The figures leave as benchmark counters.
 */
#include <benchmark/benchmark.h>

#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench_figures.h"
#include "core/indexing/frame_pipeline.h"
#include "core/indexing/indexer.h"
#include "core/indexing/movement_backfill.h"
#include "core/studio/studio.h"
#include "domain/base/main_queue.h"
#include "media/frame_encoder.h"
#include "store/clips.h"
#include "store/projects.h"
#include "store/shots.h"
#include "store/studio_store.h"
#include "support/logs.h"
#include "visual_adapters.h"

namespace tarnix {
namespace {

namespace fs = std::filesystem;

// One hour at 10 seconds a shot makes 360 shots. The hour.mp4 that the clip row names is not
// written here, so its length reaches the store through updateClipProbe.
constexpr double clipSeconds = 3600;
constexpr double shotSeconds = 10;

// A proxy picture of a scene that pans right and drifts down, with detail
// enough for the motion measure to lock on.
Picture panned(std::int64_t width, std::int64_t height, double time) {
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(width * height * 4));
    // Offsets in pixels: at time 10 the pattern is sampled 60 further right and 15 further down,
    // so the drawn detail slides left and up, as it does under a camera that pans right and tilts
    // down.
    const double dx = 6 * time, dy = 1.5 * time;
    for (std::int64_t y = 0; y < height; ++y)
        for (std::int64_t x = 0; x < width; ++x) {
            const double u = x + dx, v = y + dy;
            // The waves add at most 60 and 40 to 128 either way, so value stays between 28 and 228
            // and fits a byte. The green made from it runs from 54 to 154.
            const auto value = static_cast<std::uint8_t>(128 + 60 * std::sin(u * 0.07) * std::cos(v * 0.05) +
                                                         40 * std::sin((u + v) * 0.013));
            std::uint8_t* p = &rgba[static_cast<std::size_t>((y * width + x) * 4)];
            p[0] = value, p[1] = static_cast<std::uint8_t>(value / 2 + 40),
            p[2] = static_cast<std::uint8_t>(255 - value), p[3] = 255;
        }
    return Picture(width, height, std::move(rgba));
}

// The camera movement of a one-hour clip read from its proxies on one
// thread, as the studio's movement pump reads it once indexing is quiet:
// every proxy picture read and reduced, every 10-second shot measured, the
// attributes stored.
void MovementBackfill(benchmark::State& state) {
    testing::quietLogs();
    const fs::path folder = fs::temp_directory_path() / ("tarnix-bench-movement-" + std::to_string(::getpid()));
    // The process id keeps runs at the same time apart; a folder left by an earlier process with
    // the same id goes first, so the store starts new.
    fs::remove_all(folder);
    fs::create_directories(folder / "models");
    {
        auto store = std::make_shared<StudioStore>(folder / "Bench.tarnixstudio" / "Studio.sqlite");
        StudioAdapters adapters = bench::visualAdapters(folder / "models");
        LoopMainQueue queue;
        // The adapters are passed without a move because their encoder is needed again below, to
        // write the proxies and to read them back.
        Studio studio(store, adapters, queue, IndexerOptions{.lanesOverride = 1});
        const Project project = createProject(*store, "Bench", {}, true);
        const ClipID id =
            addClip(*store, project.id, (folder / "hour.mp4").string(), std::nullopt, MediaKind::video, std::nullopt)
                ->id;
        updateClipProbe(*store, id, clipSeconds, 25, 1920, 1080, MediaKind::video, true, std::nullopt, std::nullopt);

        // The proxies as the visual stage writes them: pictures of the
        // sampled size on the proxy grid, one file per span.
        const std::int64_t width = sampleSide, height = sampleSide * 9 / 16;
        const ProxyLayout& layout = studio.proxy;
        // Rounded up, so a last span that the clip fills only in part still gets its file: spans
        // of 7 seconds would give 3600 / 7 = 514.3, hence 515.
        const auto spans = static_cast<std::int64_t>(std::ceil(clipSeconds / layout.span));
        // Rounded to the nearest, since a quotient of doubles can fall just short of a whole
        // number: 0.3 / 0.1 is slightly under 3, and truncating it would lose a picture from each
        // span.
        const auto perSpan = static_cast<std::int64_t>(std::llround(layout.span / layout.interval));
        fs::create_directories(layout.proxyFolder(id));
        for (std::int64_t span = 0; span < spans; ++span) {
            std::vector<Picture> pictures;
            // Pictures are counted through the whole clip and drawn for the middle of their
            // interval: at an interval of 0.5, picture 0 shows 0.25 s and picture 3 shows 1.75 s.
            // The full-size reading below gives its frames times by the same formula, and the two
            // must stay alike.
            for (std::int64_t k = 0; k < perSpan; ++k)
                pictures.push_back(panned(width, height, layout.interval / 2 + layout.interval * (span * perSpan + k)));
            adapters.encoder->writeSequence(pictures, layout.sequenceFile(id, span), adapters.encoder->quality());
        }
        std::vector<NewShot> cut;
        for (double start = 0; start < clipSeconds; start += shotSeconds)
            cut.push_back({{start, std::min(start + shotSeconds, clipSeconds)},
                           start,
                           std::vector<float>(StudioStore::vectorValues, 0.0f)});
        replaceShots(*store, id, cut);

        double cpu = 0;
        for (auto _ : state) {
            // The process clock counts the work of all threads, beside the wall time that the
            // benchmark itself reports. The setup above lies outside the loop and so in neither.
            const double cpuStart = bench::cpuMilliseconds(CLOCK_PROCESS_CPUTIME_ID);
            if (!readMovement(studio, id)) state.SkipWithError("no movement read");
            cpu += bench::cpuMilliseconds(CLOCK_PROCESS_CPUTIME_ID) - cpuStart;
        }
        state.counters["cpu_s"] = cpu / 1000 / static_cast<double>(state.iterations());

        // Where the time goes, once: the pictures as the backfill reads
        // them, and as reading each at full size and reducing it would; and
        // how far the pans and tilts read from the two lie apart.
        const Clip row = *clip(*store, id);
        const double readingCPU = bench::cpuMilliseconds(CLOCK_PROCESS_CPUTIME_ID);
        const std::vector<MovementFrame> frames = movementFrames(row, layout, *adapters.encoder);
        state.counters["frames_cpu_s"] = (bench::cpuMilliseconds(CLOCK_PROCESS_CPUTIME_ID) - readingCPU) / 1000;
        const double fullReadingCPU = bench::cpuMilliseconds(CLOCK_PROCESS_CPUTIME_ID);
        std::vector<MovementFrame> fullFrames;
        for (std::int64_t span = 0; span < spans; ++span)
            for (std::int64_t k = 0; k < perSpan; ++k)
                if (const auto picture = adapters.encoder->frame(k, layout.sequenceFile(id, span))) {
                    GrayPicture luma = picture->gray(CameraMotion::width);
                    fullFrames.push_back(
                        {layout.interval / 2 + layout.interval * static_cast<double>(span * perSpan + k),
                         std::move(luma.bytes), luma.width, luma.height});
                }
        state.counters["full_size_frames_cpu_s"] =
            (bench::cpuMilliseconds(CLOCK_PROCESS_CPUTIME_ID) - fullReadingCPU) / 1000;
        if (frames.size() != fullFrames.size()) state.SkipWithError("the two readings saw different pictures");
        double panApart = 0, tiltApart = 0, pans = 0;
        for (const Shot& shot : shots(*store, id)) {
            // Keeps the widest gap over the shots: pans of 2.0 and 2.3 in one shot and 1.0 and 0.9
            // in another give 0.3. A shot without a movement from both readings is passed over.
            const auto reduced = shotMovement(shot, frames, layout).second;
            const auto full = shotMovement(shot, fullFrames, layout).second;
            if (!reduced || !full) continue;
            panApart = std::max(panApart, std::abs(reduced->pan - full->pan));
            tiltApart = std::max(tiltApart, std::abs(reduced->tilt - full->tilt));
            pans += full->pan / static_cast<double>(cut.size());
        }
        state.counters["mean_pan"] = pans;
        state.counters["most_pan_apart"] = panApart;
        state.counters["most_tilt_apart"] = tiltApart;
        state.counters["shots"] = static_cast<double>(cut.size());
        state.counters["pictures"] = static_cast<double>(spans * perSpan);
    }
    // The inner block has ended, so the studio and this function's hold on the store are gone
    // before their files are deleted.
    fs::remove_all(folder);
}
BENCHMARK(MovementBackfill)->Iterations(3)->Unit(benchmark::kSecond)->UseRealTime();

} // namespace
} // namespace tarnix
