#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <sys/resource.h>
#include <time.h>

#include "platform/ffmpeg_media_source.h"

namespace {

constexpr double clipSeconds = 60;

// A minute of 1080p h264, made once and kept in the temporary folder. Two
// shapes of long group, a key picture every 250 frames: a camera's (two
// B-pictures between references, none referred to) and the x264 default
// (three B-pictures, the middle one a reference), where fewer pictures can
// be left undecoded. And a phone's short group without B-pictures, a key
// picture every second, where every picture is a reference and only those
// after the last chosen one of a group can be left out.
const std::filesystem::path& clip(int shape) {
    struct Shape {
        const char* name;
        const char* settings;
    };
    static const Shape shapes[3] = {
        {"camera", "-g 250 -bf 2 -x264-params b-pyramid=none"},
        {"pyramid", "-g 250 -bf 3 -x264-params b-pyramid=normal"},
        {"phone", "-g 25 -bf 0"},
    };
    static std::filesystem::path files[3];
    std::filesystem::path& file = files[shape];
    if (file.empty()) {
        file =
            std::filesystem::temp_directory_path() / ("tarnix-bench-1080p-" + std::string(shapes[shape].name) + ".mp4");
        const std::string command = "ffmpeg -nostdin -loglevel error -y -f lavfi -i testsrc2=s=1920x1080:r=25 -t 60 "
                                    "-c:v libx264 -preset veryfast -pix_fmt yuv420p " +
                                    std::string(shapes[shape].settings) + " '" + file.string() + "'";
        if (!std::filesystem::exists(file) && std::system(command.c_str()) != 0) std::abort();
    }
    return file;
}

double seconds(const timeval& time) {
    return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) * 1e-6;
}

// Processor time, not wall time: the machine is shared, and both sides run
// on one thread.
double childrenCPUSeconds() {
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

double ownCPUSeconds() {
    timespec time{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &time);
    return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_nsec) * 1e-9;
}

// The indexer's sampling (every 0.5 s, 720 px, one decoding thread) beside
// its anchor, the ffmpeg command decoding every picture of the same clip on
// one thread, run in pairs. The rates are seconds of footage per processor
// second; the time column is the sampling's processor time.
void SamplingAgainstFullDecode(benchmark::State& state) {
    const tarnix::FFmpegMediaSource source(1);
    const std::filesystem::path& file = clip(static_cast<int>(state.range(0)));
    const std::string anchor = "ffmpeg -nostdin -loglevel error -threads 1 -i '" + file.string() + "' -f null -";
    double sampling = 0, fullDecode = 0;
    std::int64_t frames = 0;
    for (auto _ : state) {
        const double before = childrenCPUSeconds();
        if (std::system(anchor.c_str()) != 0) state.SkipWithError("ffmpeg failed");
        fullDecode += childrenCPUSeconds() - before;
        const double start = ownCPUSeconds();
        source.sampledFrames(file, clipSeconds, 0.5, 720, 0, [&](const tarnix::SampledFrame&) {
            ++frames;
            return true;
        });
        const double spent = ownCPUSeconds() - start;
        sampling += spent;
        state.SetIterationTime(spent);
    }
    const double footage = static_cast<double>(state.iterations()) * clipSeconds;
    if (frames != static_cast<std::int64_t>(state.iterations()) * 120) state.SkipWithError("frames missing");
    state.counters["sampling s/s"] = footage / sampling;
    state.counters["full decode s/s"] = footage / fullDecode;
    state.counters["ratio"] = fullDecode / sampling;
}
BENCHMARK(SamplingAgainstFullDecode)->DenseRange(0, 2)->Unit(benchmark::kSecond)->UseManualTime()->Iterations(3);

// The sampling alone, once, for timing the whole process from outside
// beside the ffmpeg command (--benchmark_filter='^Sampling/').
void Sampling(benchmark::State& state) {
    const tarnix::FFmpegMediaSource source(1);
    const std::filesystem::path& file = clip(static_cast<int>(state.range(0)));
    std::int64_t frames = 0;
    for (auto _ : state)
        source.sampledFrames(file, clipSeconds, 0.5, 720, 0, [&](const tarnix::SampledFrame&) {
            ++frames;
            return true;
        });
    if (frames != static_cast<std::int64_t>(state.iterations()) * 120) state.SkipWithError("frames missing");
}
BENCHMARK(Sampling)->DenseRange(0, 2)->Unit(benchmark::kSecond)->Iterations(1);

} // namespace
