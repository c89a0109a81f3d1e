// The GUI thread's longest stall while an assistant program takes a studio
// down the whole road over the local server: 20 clips added and indexed, a
// search, the coverage sheet, stacks made and exported. A 16 ms timer on the
// GUI thread measures the stall; the studio thread's longest run of each
// command comes from the studio's timing rows.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>

#include "app/launch_fixture.h"
#include "app/tick_meter.h"
#include "bench_application.h"
#include "bench_figures.h"
#include "serve/serve_fixture.h"
#include "store/connection.h"

namespace tarnix {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Twenty clips of four seconds, each a moving test picture with a tone.
void makeClips(const fs::path& folder) {
    fs::create_directories(folder);
    // Each clip gets a tone and a hue of its own, from 220 to 600 Hz and from 0 to 342 degrees, so
    // no two have the same content: clip 5 sounds at 320 Hz and is turned by 90 degrees.
    for (int i = 0; i < 20; ++i) {
        const std::string command =
            "ffmpeg -loglevel error -y -f lavfi -i testsrc2=size=640x360:rate=25:duration=4 -f lavfi -i "
            "sine=frequency=" +
            std::to_string(220 + 20 * i) + ":duration=4 -vf hue=h=" + std::to_string(18 * i) +
            " -c:v libx264 -pix_fmt yuv420p -c:a aac -shortest '" +
            (folder / ("clip" + std::to_string(i) + ".mp4")).string() + "'";
        // Waits for ffmpeg to finish. Any status but zero throws, so the run does not go on with
        // fewer than the 20 clips that theWholeRoad waits for.
        if (std::system(command.c_str()) != 0) throw std::runtime_error("ffmpeg failed");
    }
}

// A client of the local server that knows only its port and the token in serve.json beside the
// database. That file is read in the constructor, so the server must be running before one is
// made.
class Assistant {
public:
    Assistant(const fs::path& database, std::uint16_t port) : port_(port) {
        std::ifstream file(database.parent_path() / "serve.json");
        const nlohmann::json found = nlohmann::json::parse(file);
        token_ = found["token"].get<std::string>();
    }

    // Sends one tool call as JSON-RPC and blocks until the answer is there. The id can stay 1
    // because each request is answered before the next is sent.
    nlohmann::json call(const std::string& name, const nlohmann::json& arguments) const {
        const nlohmann::json request{{"jsonrpc", "2.0"},
                                     {"id", 1},
                                     {"method", "tools/call"},
                                     {"params", {{"name", name}, {"arguments", arguments}}}};
        const testing::Answer answer = testing::roundTrip(
            port_, testing::requestText("POST", "/mcp", request.dump(), {{"authorization", "Bearer " + token_}}));
        const nlohmann::json result = answer.json()["result"];
        // A tool reports its failure inside an ordinary result, so the flag is checked here; a
        // result without the flag counts as a success. Throwing stops the road at the step that
        // failed.
        if (result.value("isError", false)) throw std::runtime_error(name + ": " + result.dump());
        return result["structuredContent"];
    }

private:
    std::uint16_t port_;
    std::string token_;
};

// Each step needs what the one before returned or left in the studio, so the order is fixed. The
// calls block and the wait sleeps.
void theWholeRoad(const Assistant& assistant, const fs::path& footage) {
    const auto project = assistant.call("create_project", {{"name", "Harbour"}})["id"];
    assistant.call("add_media", {{"project", project}, {"paths", {footage.string()}}});
    for (;;) {
        const nlohmann::json clips = assistant.call("clips", {{"project", project}});
        // The answer may be the list itself or an object holding it under "clips"; both are taken.
        const nlohmann::json& list = clips.is_array() ? clips : clips["clips"];
        // The size is compared first because all_of is true for an empty list, which would end the
        // wait before any clip was added. A failed clip counts as finished, so one bad file does
        // not hold up the road.
        if (list.size() == 20 && std::all_of(list.begin(), list.end(), [](const nlohmann::json& clip) {
                return clip["indexState"] == "indexed" || clip["indexState"] == "failed";
            }))
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    assistant.call("search", {{"query", "kind:video"}});
    assistant.call("coverage", {{"project", project}});
    const nlohmann::json made = assistant.call("make_stacks", {{"project", project}});
    nlohmann::json stacks = nlohmann::json::array();
    // The export takes a list of ids, so these are picked out of the stacks just made.
    for (const nlohmann::json& stack : made["stacks"]) stacks.push_back(stack["id"]);
    assistant.call("export_stacks", {{"stacks", stacks}, {"format", "finalCut"}});
}

void GuiStallDuringTheWholeRoad(benchmark::State& state) {
    bench::application();
    for (auto _ : state) {
        testing::Launch launch;
        makeClips(launch.home / "footage");
        launch.run();
        // Without a server there would be no serve.json to read. The error is reported to the
        // benchmark library and the function left before the assistant is made.
        if (!launch.delegate.hosting().server) {
            state.SkipWithError("the server did not start");
            return;
        }
        const Assistant assistant(launch.database(), launch.port());

        // The meter starts once the clips are made and the program is launched, so neither counts
        // towards the stall.
        const testing::TickMeter ticks;
        const Clock::time_point start = Clock::now();
        launch.serving([&] { theWholeRoad(assistant, launch.home / "footage"); });
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        state.SetIterationTime(seconds);

        // The stall is read before the timing rows are queried, as that query runs on this same
        // thread.
        state.counters["gui_longest_tick_gap_ms"] = bench::milliseconds(ticks.longest());
        std::map<std::string, double> longestRun;
        Connection studio(launch.database().string());
        studio.rows("SELECT action, max(ms) FROM timing GROUP BY action", {}, [&](const Statement& row) {
            longestRun[row.text(0)] = row.real(1);
            return 0;
        });
        // Each action found in the rows becomes a counter of its own: one named "search" would be
        // shown as studio_search_ms.
        for (const auto& [action, ms] : longestRun) state.counters["studio_" + action + "_ms"] = ms;
    }
}
// One iteration, since each launches a program and indexes 20 clips. The time reported is the one
// set by hand, which leaves out making the clips and launching.
BENCHMARK(GuiStallDuringTheWholeRoad)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

} // namespace
} // namespace tarnix
