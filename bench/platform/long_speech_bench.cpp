// A long interview's speech heard by the audio analyzer: the process's peak
// resident memory and its most threads while it hears, which should stay
// about the same whatever the speech's length, and how fast it hears.
// TARNIX_BENCH_TRANSCRIPT names a folder where each run writes its words
// with their times (speech-<minutes>.txt), to compare two builds' words.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "bench_figures.h"
#include "domain/base/text.h"
#include "platform/pocket_sphinx_audio_analyzer.h"
#include "support/thread_count.h"

namespace tarnix {
namespace {

namespace fs = std::filesystem;

constexpr const char* interview =
    "The light was good this morning so we started with the wide shot on the hill. Camera two stayed on the actors "
    "while the sound team recorded the room tone. After lunch the director asked for three more takes of the kitchen "
    "scene, and the producer worried about the schedule. We talked about the budget, the weather, the lenses we "
    "rented from the shop in town, and the long drive back to the hotel at night. Tomorrow we will shoot the "
    "interview with the old fisherman who has lived by the harbour for sixty years.";

// About `minutes` of the interview spoken over and over, a second's pause
// between turns, as the analysis audio of a clip; empty when the tools fail.
fs::path spokenInterview(const fs::path& folder, int minutes) {
    const fs::path spoken = folder / "spoken.wav", all = folder / "all.wav";
    const fs::path audio = folder / format("speech-%d.caf", minutes);
    if (std::system(format("espeak-ng -s 150 -w '%s' '%s'", spoken.c_str(), interview).c_str()) != 0) return {};
    // espeak-ng's 16-bit samples at 22050 Hz after a 44-byte header.
    const double turnSeconds = static_cast<double>(fs::file_size(spoken) - 44) / (2 * 22050) + 1;
    const auto turns = std::max(1L, static_cast<long>(minutes * 60 / turnSeconds));
    const std::string looping = format("sox -D '%s' -r 16000 -c 1 -b 16 '%s' pad 0 1 repeat %ld && ffmpeg -nostdin "
                                       "-loglevel error -y -i '%s' -ac 1 -ar 16000 -c:a pcm_s16le '%s'",
                                       spoken.c_str(), all.c_str(), turns - 1, all.c_str(), audio.c_str());
    if (std::system(looping.c_str()) != 0) return {};
    return audio;
}

void BM_HearLongSpeech(benchmark::State& state) {
    const auto minutes = static_cast<int>(state.range(0));
    const fs::path folder = fs::temp_directory_path() / format("tarnix-bench-speech-%d", static_cast<int>(::getpid()));
    fs::create_directories(folder);
    const fs::path audio = spokenInterview(folder, minutes);
    if (audio.empty()) return state.SkipWithError("espeak-ng, sox or ffmpeg failed");
    const PocketSphinxAudioAnalyzer analyzer{SpeechLocales(SpeechLocales::defaultModelFolders())};
    std::vector<TranscriptSegment> segments;
    std::int64_t mostThreads = 0;
    double residentBefore = 0, heard = 0;
    for (auto _ : state) {
        residentBefore = bench::statusMiB("VmRSS");
        bench::resetPeakResident();
        std::atomic<bool> hearing = true;
        std::jthread counting([&] {
            while (hearing) {
                mostThreads = std::max(mostThreads, testing::threadCount());
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        });
        const bench::Clock::time_point start = bench::Clock::now();
        segments = analyzer.transcribe(audio, ClipID{1});
        heard = bench::seconds(start);
        hearing = false;
    }
    std::size_t words = 0;
    std::string transcript;
    for (const TranscriptSegment& segment : segments)
        for (const TranscriptWord& word : segment.words) {
            transcript += format("%.2f %.2f %s\n", word.range.start, word.range.end, word.text.c_str());
            words += 1;
        }
    if (const char* into = std::getenv("TARNIX_BENCH_TRANSCRIPT"))
        std::ofstream(fs::path(into) / format("speech-%d.txt", minutes)) << transcript;
    fs::remove_all(folder);
    state.counters["peak_rss_mib"] = bench::statusMiB("VmHWM");
    state.counters["peak_growth_mib"] = bench::statusMiB("VmHWM") - residentBefore;
    state.counters["most_threads"] = static_cast<double>(mostThreads);
    state.counters["words"] = static_cast<double>(words);
    state.counters["realtime_x"] = minutes * 60 / heard;
}
BENCHMARK(BM_HearLongSpeech)->Arg(3)->Arg(15)->Arg(30)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

} // namespace
} // namespace tarnix
