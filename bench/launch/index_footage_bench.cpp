#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <type_traits>
#include <utility>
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

// The seconds of each step the timing rows of an action logged ("decode=12.5
// embed=0.7 ..."), summed over the rows and named with the prefix; counts
// (whole numbers) are left out.
void addSteps(StudioStore& store, const std::string& action, const std::string& prefix,
              std::map<std::string, double>& steps) {
    StudioStore::Guard conn = store.connection();
    const std::vector<std::string> details = conn->rows("SELECT detail FROM timing WHERE action = ?", {action},
                                                        [](const Statement& row) { return row.text(0); });
    for (const std::string& detail : details) {
        std::istringstream words(detail);
        for (std::string word; words >> word;)
            if (const auto equals = word.find('='); equals != std::string::npos && word.find('.') != std::string::npos)
                steps[prefix + word.substr(0, equals)] += std::stod(word.substr(equals + 1));
    }
}

// When each clip entered and left each stage, from the indexer's events as
// the benchmark reads them, in seconds since the clips were queued.
class LaneTimeline {
public:
    static constexpr std::array<const char*, 3> stages{"visual", "audio", "faces"};

    void note(const IndexEvent& event, double at) {
        std::visit(
            [&](const auto& value) {
                using Kind = std::decay_t<decltype(value)>;
                if constexpr (std::is_same_v<Kind, IndexEvent::Started>) open(0, value.clip.id, at);
                if constexpr (std::is_same_v<Kind, IndexEvent::Finished>) close(0, value.clip.id, at);
                if constexpr (std::is_same_v<Kind, IndexEvent::AudioStarted>) open(1, value.clip.id, at);
                if constexpr (std::is_same_v<Kind, IndexEvent::AudioFinished>) close(1, value.clip.id, at);
                if constexpr (std::is_same_v<Kind, IndexEvent::FacesStarted>) open(2, value.clip.id, at);
                if constexpr (std::is_same_v<Kind, IndexEvent::FacesFinished>) close(2, value.clip.id, at);
                if constexpr (std::is_same_v<Kind, IndexEvent::Failed>)
                    for (std::size_t stage = 0; stage < stages.size(); ++stage) close(stage, value.clip, at);
            },
            event.value);
    }

    // Per stage: the clip-seconds spent in it, its first start and last
    // end, and the mean number of clips in it over that span; then the time
    // before the end when at most one clip was left in any stage.
    void addTo(std::map<std::string, double>& counters, double wall) const {
        for (std::size_t stage = 0; stage < stages.size(); ++stage) {
            double busy = 0, first = wall, last = 0;
            for (const Span& span : spans_)
                if (span.stage == stage) {
                    busy += span.end - span.start;
                    first = std::min(first, span.start);
                    last = std::max(last, span.end);
                }
            if (busy <= 0) continue;
            const std::string name = stages[stage];
            counters[name + "_busy_s"] += busy;
            counters[name + "_from_s"] += first;
            counters[name + "_to_s"] += last;
            counters[name + "_clips_at_once"] += busy / std::max(1e-9, last - first);
        }
        std::vector<std::pair<double, int>> edges;
        for (const Span& span : spans_) {
            edges.emplace_back(span.start, 1);
            edges.emplace_back(span.end, -1);
        }
        std::ranges::sort(edges);
        double lastCrowded = 0;
        int open = 0;
        for (const auto& [at, step] : edges) {
            if (open >= 2) lastCrowded = at;
            open += step;
        }
        counters["tail_one_clip_s"] += wall - lastCrowded;
    }

    // One line per clip and stage, for reading where the time went.
    void print() const {
        for (const Span& span : spans_)
            std::fprintf(stderr, "lane %-6s clip %lld  %6.1f .. %6.1f s\n", stages[span.stage],
                         static_cast<long long>(span.clip.raw), span.start, span.end);
    }

private:
    struct Span {
        std::size_t stage;
        ClipID clip;
        double start;
        double end;
    };

    void open(std::size_t stage, ClipID clip, double at) { opened_[{stage, clip.raw}] = at; }
    void close(std::size_t stage, ClipID clip, double at) {
        const auto found = opened_.find({stage, clip.raw});
        if (found == opened_.end()) return;
        spans_.push_back({stage, clip, found->second, at});
        opened_.erase(found);
    }

    std::map<std::pair<std::size_t, std::int64_t>, double> opened_;
    std::vector<Span> spans_;
};

bool printsLanes() { return std::getenv("TARNIX_BENCH_LANES") != nullptr; }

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
    std::map<std::string, double> steps, lanes;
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
                        addClip(*store, project.id, path.string(), std::nullopt, MediaKind::video, std::nullopt)->id);
                }
            IndexEventStream stream = events(studio.indexer);
            state.ResumeTiming();
            const double cpuStart = cpuSeconds();
            const auto start = std::chrono::steady_clock::now();
            enqueue(studio.indexer, clips);
            LaneTimeline timeline;
            const auto since = [&] {
                return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            };
            while (std::optional<IndexEvent> event = stream.next()) {
                if (std::holds_alternative<IndexEvent::Idle>(event->value)) break;
                timeline.note(*event, since());
            }
            state.PauseTiming();
            const double ran = since();
            wall += ran;
            timeline.addTo(lanes, ran);
            if (printsLanes()) timeline.print();
            cpu += cpuSeconds() - cpuStart;
            footageSeconds += progress(studio.indexer).secondsTotal;
            visual += timingSeconds(*store, "index_visual");
            audio += timingSeconds(*store, "index_audio");
            addSteps(*store, "index_stages", "", steps);
            // Summed over the clips, like audio_clip_s.
            addSteps(*store, "index_audio_steps", "audio_", steps);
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
    for (const auto& [name, value] : lanes) state.counters[name] = value / runs;
    state.counters["peak_rss_mb"] = static_cast<double>(usage.ru_maxrss) / 1024;
}
void IndexFootage(benchmark::State& state) { indexFootage(state, true); }
void FootageVisualStage(benchmark::State& state) { indexFootage(state, false); }
BENCHMARK(IndexFootage)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(FootageVisualStage)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

} // namespace
} // namespace tarnix
