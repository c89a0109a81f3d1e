#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <variant>
#include <vector>

#include "core/indexing/indexer.h"
#include "core/indexing/progress.h"
#include "core/indexing/work_queues.h"
#include "core/studio/studio.h"
#include "domain/base/cores.h"
#include "domain/base/main_queue.h"
#include "media/audio_analyzer.h"
#include "media/face_analyzer.h"
#include "platform/inference_threads.h"
#include "platform/platform_adapters.h"
#include "store/clips.h"
#include "store/projects.h"
#include "store/studio_store.h"
#include "support/logs.h"
#include "visual_adapters.h"

namespace tarnix {
namespace {

namespace fs = std::filesystem;

// The footage the script scripts/index_bench.sh makes: the *.mp4 files of
// $TARNIX_BENCH_FOOTAGE, each added $TARNIX_BENCH_REPEAT times (through
// links of their own names, as different files) to make a longer day.
std::vector<fs::path> footage() {
    std::vector<fs::path> files;
    const char* folder = std::getenv("TARNIX_BENCH_FOOTAGE");
    if (!folder || !fs::is_directory(folder)) return files;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder))
        if (entry.path().extension() == ".mp4") files.push_back(entry.path());
    std::ranges::sort(files);
    return files;
}

int repeats() {
    const char* text = std::getenv("TARNIX_BENCH_REPEAT");
    return text ? std::max(1, std::atoi(text)) : 1;
}

double cpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

double timingSeconds(StudioStore& store, const std::string& action) {
    StudioStore::Guard conn = store.connection();
    const std::vector<double> ms = conn->rows("SELECT COALESCE(SUM(ms), 0) FROM timing WHERE action = ?", {action},
                                              [](const Statement& row) { return row.real(0); });
    return ms.empty() ? 0 : ms.front() / 1000;
}

// The seconds of each visual step the runs of the pump logged ("decode=12.5
// embed=0.7 ..."), summed over the runs; the counts of pictures and
// batches are left out.
std::map<std::string, double> visualSteps(StudioStore& store) {
    StudioStore::Guard conn = store.connection();
    const std::vector<std::string> details = conn->rows("SELECT detail FROM timing WHERE action = 'index_stages'", {},
                                                        [](const Statement& row) { return row.text(0); });
    std::map<std::string, double> steps;
    for (const std::string& detail : details) {
        std::istringstream words(detail);
        for (std::string word; words >> word;)
            if (const auto equals = word.find('='); equals != std::string::npos && word.find('.') != std::string::npos)
                steps[word.substr(0, equals)] += std::stod(word.substr(equals + 1));
    }
    return steps;
}

// Every stage of the footage, with the adapters the application composes
// when no model files are installed (the built-in picture descriptor, the
// FFmpeg source, tesseract and dlib for frames, pocketsphinx for speech), in
// a fresh studio, from queuing to the indexer's going idle. Without the face
// and audio analyzers only the visual stage runs, for its own profile.
void indexFootage(benchmark::State& state, bool allStages) {
    testing::quietLogs();
    const std::vector<fs::path> files = footage();
    if (files.empty()) {
        state.SkipWithError("TARNIX_BENCH_FOOTAGE names no folder of .mp4 clips (scripts/index_bench.sh makes one)");
        return;
    }
    double footageSeconds = 0, wall = 0, visual = 0, audio = 0, cpu = 0;
    std::map<std::string, double> steps;
    for (auto _ : state) {
        state.PauseTiming();
        const fs::path folder = fs::temp_directory_path() / ("tarnix-bench-index-" + std::to_string(::getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder / "links");
        {
            auto store = std::make_shared<StudioStore>(folder / "Bench.tarnixstudio" / "Studio.sqlite");
            StudioAdapters adapters = bench::visualAdapters(folder / "models");
            if (allStages) {
                adapters.faces = Platform::faceAnalyzer(std::nullopt, std::nullopt);
                adapters.audio = Platform::audioAnalyzer();
            }
            LoopMainQueue queue;
            Studio studio(store, std::move(adapters), queue);
            setInferenceThreads(studio.inference.modelThreads());
            const Project project = createProject(*store, "Bench", {}, true);
            std::vector<ClipID> clips;
            for (int r = 0; r < repeats(); ++r)
                for (const fs::path& file : files) {
                    fs::path path = file;
                    if (r > 0) {
                        path = folder / "links" / (file.stem().string() + "-" + std::to_string(r) + ".mp4");
                        fs::create_symlink(file, path);
                    }
                    clips.push_back(
                        insertClip(*store, project.id, path.string(), std::nullopt, MediaKind::video, std::nullopt)
                            ->id);
                }
            IndexEventStream stream = events(studio.indexer);
            state.ResumeTiming();
            const double cpuStart = cpuSeconds();
            const auto start = std::chrono::steady_clock::now();
            enqueue(studio.indexer, clips);
            while (std::optional<IndexEvent> event = stream.next())
                if (std::holds_alternative<IndexEvent::Idle>(event->value)) break;
            state.PauseTiming();
            wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            cpu += cpuSeconds() - cpuStart;
            footageSeconds += progress(studio.indexer).secondsTotal;
            visual += timingSeconds(*store, "index_visual");
            audio += timingSeconds(*store, "index_audio");
            for (const auto& [step, seconds] : visualSteps(*store)) steps[step] += seconds;
        }
        fs::remove_all(folder);
        state.ResumeTiming();
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto runs = static_cast<double>(state.iterations());
    state.counters["footage_s"] = footageSeconds / runs;
    state.counters["wall_s"] = wall / runs;
    state.counters["realtime_x"] = footageSeconds / wall;
    state.counters["visual_s"] = visual / runs;
    // Summed over the clips: with clips heard at once it exceeds the wall time.
    state.counters["audio_clip_s"] = audio / runs;
    state.counters["cores_busy"] = cpu / wall;
    state.counters["cores"] = static_cast<double>(usableCores());
    // Summed over the lanes, so the clocks of parallel lanes add up.
    for (const auto& [step, seconds] : steps) state.counters[step + "_s"] = seconds / runs;
    state.counters["peak_rss_mb"] = static_cast<double>(usage.ru_maxrss) / 1024;
}
void IndexFootage(benchmark::State& state) { indexFootage(state, true); }
void FootageVisualStage(benchmark::State& state) { indexFootage(state, false); }
BENCHMARK(IndexFootage)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(FootageVisualStage)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

} // namespace
} // namespace tarnix
