#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/ffmpeg_media_source.h"

namespace {

constexpr double clipSeconds = 60;

// A minute of 1080p h264 with a key picture every 250 frames, made once per
// run. Two shapes of long group: a camera's (two B-pictures between
// references, none referred to) and the x264 default (three B-pictures, the
// middle one a reference), where fewer pictures can be left undecoded.
const std::filesystem::path& clip(int shape) {
    static const std::filesystem::path files[2] = {
        std::filesystem::temp_directory_path() / "tarnix-bench-1080p-camera.mp4",
        std::filesystem::temp_directory_path() / "tarnix-bench-1080p-pyramid.mp4",
    };
    static const bool made = [] {
        const char* settings[2] = {"-bf 2 -x264-params b-pyramid=none", "-bf 3 -x264-params b-pyramid=normal"};
        for (int i = 0; i < 2; ++i) {
            const std::string command = "ffmpeg -nostdin -loglevel error -y -f lavfi -i testsrc2=s=1920x1080:r=25 -t 60 "
                                        "-c:v libx264 -preset veryfast -g 250 -pix_fmt yuv420p " +
                                        std::string(settings[i]) + " '" + files[i].string() + "'";
            if (std::system(command.c_str()) != 0) std::abort();
        }
        return true;
    }();
    (void)made;
    return files[shape];
}

// The anchor: the ffmpeg command decoding every picture of the same clip on
// one thread. Seconds of footage per second.
void FullDecodeByFFmpegCommand(benchmark::State& state) {
    const std::string command =
        "ffmpeg -nostdin -loglevel error -threads 1 -i '" + clip(static_cast<int>(state.range(0))).string() + "' -f null -";
    for (auto _ : state)
        if (std::system(command.c_str()) != 0) state.SkipWithError("ffmpeg failed");
    state.counters["footage s/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * clipSeconds, benchmark::Counter::kIsRate);
}
BENCHMARK(FullDecodeByFFmpegCommand)->Arg(0)->Arg(1)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(3);

// The indexer's sampling (every 0.5 s, 720 px) on one decoding thread, in
// seconds of footage per second: compare with the anchor of the same clip.
void SampledFramesOf1080pH264(benchmark::State& state) {
    const tarnix::FFmpegMediaSource source(1);
    const std::filesystem::path& file = clip(static_cast<int>(state.range(0)));
    std::int64_t frames = 0;
    for (auto _ : state)
        source.sampledFrames(file, clipSeconds, 0.5, 720, 0, [&](const tarnix::SampledFrame&) {
            ++frames;
            return true;
        });
    if (frames != static_cast<std::int64_t>(state.iterations()) * 120) state.SkipWithError("frames missing");
    state.counters["footage s/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * clipSeconds, benchmark::Counter::kIsRate);
}
BENCHMARK(SampledFramesOf1080pH264)->Arg(0)->Arg(1)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(3);

} // namespace
