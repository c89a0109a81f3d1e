#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/ffmpeg_media_source.h"

namespace {

constexpr double clipSeconds = 10;
constexpr double clipRate = 30;

// A 1080p h264 clip with the encoder's usual long key-picture spacing, made
// once per run.
const std::filesystem::path& clip() {
    static const std::filesystem::path file = [] {
        const auto path = std::filesystem::temp_directory_path() / "tarnix-bench-1080p.mp4";
        const std::string command = "ffmpeg -nostdin -loglevel error -y -f lavfi -i testsrc2=s=1920x1080:r=30 -t 10 "
                                    "-c:v libx264 -preset veryfast -pix_fmt yuv420p '" + path.string() + "'";
        if (std::system(command.c_str()) != 0) std::abort();
        return path;
    }();
    return file;
}

// Frames sampled every 0.5 s, and the clip's frames gone through per second.
void SampledFramesOf1080pH264(benchmark::State& state) {
    const tarnix::FFmpegMediaSource source(static_cast<int>(state.range(0)));
    const std::filesystem::path& file = clip();
    std::int64_t frames = 0;
    for (auto _ : state)
        source.sampledFrames(file, clipSeconds, 0.5, 720, 0, [&](const tarnix::SampledFrame&) {
            ++frames;
            return true;
        });
    state.counters["sampled/s"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
    state.counters["clip frames/s"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * clipSeconds * clipRate, benchmark::Counter::kIsRate);
}
BENCHMARK(SampledFramesOf1080pH264)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
