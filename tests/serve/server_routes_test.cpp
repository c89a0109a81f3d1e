/*
 * Checks the HTTP routes over real loopback connections: the JSON-RPC endpoint, the tool list,
 * single tool calls, a clip's sound and its stills. RoutesFixture adds one project and clip to a
 * running server, while the still test builds its own server around a fake media source and
 * encoder that show what they were asked for. Requests go out on another thread while the test's
 * thread drains the main queue, because a test blocked on its own request could not run the work
 * the server queues there.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "media/frame_encoder.h"
#include "media/media_source.h"
#include "serve_fixture.h"
#include "store/clips.h"
#include "store/projects.h"
#include "store/shots.h"
#include "support/fake_frame_encoder.h"
#include "support/fake_media_source.h"

namespace tarnix::testing {
namespace {

// A file that decodes to a 3000 x 1500 picture at any time, and says which
// time it was asked for.
class StillSource final : public testing::FakeMediaSource {
public:
    // Mutable because picture() is const. Still empty after a request, it shows that nothing was
    // decoded.
    mutable std::vector<double> asked;

    // The path is ignored, so the clip's file need not exist. The 2:1 shape makes a scaled height
    // easy to check: half the width.
    Picture picture(const std::filesystem::path&, double time, std::int64_t, std::stop_token) const override {
        asked.push_back(time);
        return Picture(3000, 1500, 10, 20, 30);
    }
};

// "Encodes" a still as its size, so the answer shows how it was scaled.
class SizeEncoder final : public testing::FakeFrameEncoder {
public:
    // Another format or quality yields no bytes, so the expected sizes also pin down JPEG at 0.72.
    std::optional<std::vector<std::uint8_t>> encodeStill(const Picture& picture, StillFormat format,
                                                         double quality) const override {
        if (format != StillFormat::jpeg || quality != 0.72) return std::nullopt;
        std::string size = std::to_string(picture.width()) + "x" + std::to_string(picture.height());
        return std::vector<std::uint8_t>(size.begin(), size.end());
    }
};

// The caller keeps its own pointer to the source, which is how the test reads the recorded times
// while the studio uses the same object.
StudioAdapters mediaAdapters(std::shared_ptr<StillSource> source) {
    auto adapters = plainAdapters();
    adapters.media = std::move(source);
    adapters.encoder = std::make_shared<SizeEncoder>();
    return adapters;
}

struct RoutesFixture : ServerFixture {
    // Runs after the base class is built, and that already starts the server, so the clip is added
    // to a studio being served. The path is just stored; no such file is needed.
    Clip clip = [this] {
        auto project = createProject(*service.store, "Shoot", {}, true);
        return *addClip(*service.store, project.id, "/footage/a.mov", std::nullopt, MediaKind::video, std::nullopt);
    }();
};

TEST(ServerRoutes, AnswersEachRouteAndRefusesOthers) {
    RoutesFixture fixture;
    // The path exists but offers no stream, so the answer is 405 in plain text. A method with no
    // route at all, such as PUT below, gets 404 and JSON.
    auto stream = fixture.authorizedCall("GET", "/mcp");
    EXPECT_EQ(stream.status, 405);
    EXPECT_EQ(stream.statusLine, "HTTP/1.1 405 Method Not Allowed");
    EXPECT_EQ(stream.body, "this server does not open an event stream");
    EXPECT_EQ(stream.headers["content-type"], "text/plain; charset=utf-8");

    auto put = fixture.authorizedCall("PUT", "/mcp");
    EXPECT_EQ(put.status, 404);
    EXPECT_EQ(put.body, R"({"error":"no route for PUT /mcp"})");
    EXPECT_EQ(fixture.authorizedCall("GET", "/call/saved_searches").status, 404);

    // An array is valid JSON but not a request object. No id can be taken from it, so the error
    // carries a null id.
    auto unreadable = fixture.authorizedCall("POST", "/mcp", "[]");
    EXPECT_EQ(unreadable.status, 400);
    EXPECT_EQ(unreadable.headers["content-type"], "application/json");
    EXPECT_EQ(unreadable.body, R"({"error":{"code":-32700,"message":"not a JSON object"},"id":null,"jsonrpc":"2.0"})");

    auto tools = fixture.authorizedCall("GET", "/tools");
    EXPECT_EQ(tools.status, 200);
    // The plain route and the JSON-RPC method must list the same tools.
    EXPECT_EQ(tools.json()["tools"],
              fixture.rpc({{"jsonrpc", "2.0"}, {"id", 1}, {"method", "tools/list"}})["result"]["tools"]);
}

TEST(ServerRoutes, CallsOneToolByItsPath) {
    RoutesFixture fixture;
    // An empty body is accepted and stands for no arguments.
    auto listed = fixture.authorizedCall("POST", "/call/saved_searches");
    EXPECT_EQ(listed.status, 200);
    EXPECT_EQ(listed.body, R"({"searches":[]})");

    // Must precede the table: one row there expects the name to be taken already.
    auto saved = fixture.authorizedCall("POST", "/call/save_search", R"({"name":"Dusk","query":"sunset"})");
    EXPECT_EQ(saved.status, 200);
    EXPECT_EQ(saved.json()["name"], "Dusk");

    struct Case {
        std::string path;
        std::string body;
        std::string error;
    };
    // An empty tool name still reaches the lookup, so that sentence ends in a space. The array
    // body is not refused as such; it leaves the tool without a name. `dusk` clashes with the
    // saved `Dusk` because case is ignored.
    const Case cases[] = {
        {"/call/", "", "no tool named "},
        {"/call/nope", "{}", "no tool named nope"},
        {"/call/save_search", "[1]", "name is required and must be a non-empty string"},
        {"/call/save_search", R"({"name":"dusk","query":"x"})", "a saved search already has that name"},
        {"/call/remove_saved_search", R"({"search":"12"})", "search is required and must be an integer"},
    };
    for (const auto& c : cases) {
        auto answer = fixture.authorizedCall("POST", c.path, c.body);
        EXPECT_EQ(answer.status, 400);
        EXPECT_EQ(answer.json(), (nlohmann::json{{"error", c.error}})) << c.path;
    }
}

TEST(ServerRoutes, ServesAClipsSoundWithRanges) {
    RoutesFixture fixture;
    const ProxyLayout& layout = fixture.service.studio.proxy;
    const ClipID clip = fixture.clip.id;
    EXPECT_EQ(fixture.authorizedCall("GET", "/audio").json()["error"], "audio needs ?clip=<id>");
    const std::string target = "/audio?clip=" + std::to_string(clip.raw);
    // The clip exists but has no sound file yet, which gives the same 404 as an id that names
    // nothing.
    auto missing = fixture.authorizedCall("GET", target);
    EXPECT_EQ(missing.status, 404);
    EXPECT_EQ(missing.json()["error"], "no sound for clip " + std::to_string(clip.raw));
    // The ends of the 64-bit range are ids too, naming nothing.
    for (const char* end : {"-9223372036854775808", "9223372036854775807"})
        EXPECT_EQ(fixture.authorizedCall("GET", std::string("/audio?clip=") + end).json()["error"],
                  std::string("no sound for clip ") + end);

    // With the CAF file alone on disk, that is what gets served. This has to be checked before the
    // proxy below is written.
    std::filesystem::create_directories(layout.audioCAF(clip).parent_path());
    std::ofstream(layout.audioCAF(clip)) << "caf-bytes";
    auto caf = fixture.authorizedCall("GET", target);
    EXPECT_EQ(caf.headers["content-type"], "audio/x-caf");
    EXPECT_EQ(caf.body, "caf-bytes");

    std::filesystem::create_directories(layout.audioProxy(clip).parent_path());
    // Now both files exist and the proxy wins, as the audio/mp4 type in the cases shows. The
    // temporary stream closes at the end of the statement, so the bytes are on disk before the
    // next request.
    std::ofstream(layout.audioProxy(clip)) << "0123456789";
    struct Case {
        std::string range;
        int status;
        std::string contentRange;
        std::string body;
    };
    // Of ten bytes, 0-1 includes both ends and gives two, and -3 means the last three, 7 to 9. A
    // start of 10 lies just past the last byte, so the answer is 416 with the size and no body.
    const Case cases[] = {
        {"bytes=0-1", 206, "bytes 0-1/10", "01"},
        {"bytes=-3", 206, "bytes 7-9/10", "789"},
        {"bytes=10-", 416, "bytes */10", ""},
    };
    for (const auto& c : cases) {
        // Built by hand because authorizedCall has no way to add a range header.
        auto headers = fixture.bearer();
        headers["range"] = c.range;
        auto part = fixture.call("GET", target, {}, headers);
        EXPECT_EQ(part.status, c.status) << c.range;
        EXPECT_EQ(part.headers["content-type"], "audio/mp4");
        EXPECT_EQ(part.headers["content-range"], c.contentRange);
        EXPECT_EQ(part.body, c.body);
    }
}

TEST(ServerRoutes, ServesAStillOfAShotOrAClip) {
    auto source = std::make_shared<StillSource>();
    StudioService service(mediaAdapters(source));
    TarnixServer server(service.studio, service.dir / "S", 0, service.queue);
    auto address = server.start();
    auto project = createProject(*service.store, "Shoot", {}, true);
    auto clip = *addClip(*service.store, project.id, "/footage/a.mov", std::nullopt, MediaKind::video, std::nullopt);
    std::vector<float> embedding(StudioStore::vectorValues, 0.0f);
    embedding[0] = 1;
    // The still time 4.5 is neither the start of the shot nor its middle, 4, so a served time of
    // 4.5 can have come from nowhere but the stored value.
    auto shot = replaceShots(*service.store, clip.id, {{{2, 6}, 4.5, embedding}}).front();

    // The token travels in the query, which is why the cases begin with an ampersand. The lambda
    // inside captures by reference; that holds because get() waits for it before `text` goes away.
    auto get = [&](const std::string& query) {
        std::string text = requestText("GET", "/thumb?token=" + address.token + query);
        auto done = std::async(std::launch::async, [&] { return roundTrip(address.port, text); });
        while (done.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready) service.queue.drain();
        return done.get();
    };
    const std::string shotID = std::to_string(shot.id.raw);
    const std::string clipID = std::to_string(clip.id.raw);
    struct Case {
        std::string query;
        int status;
        std::string body;
        std::optional<double> time;
    };
    // A readable shot id wins over the clip and the bad `at`. An unreadable one falls back to the
    // clip, at time 0 when no time is given. Widths are held between 32 and 2048, so 10 gives
    // 32x16 and 5000 gives 2048x1024; without a width the full size is kept. Refused rows expect
    // no read.
    const Case cases[] = {
        {"&shot=" + shotID + "&clip=" + clipID + "&at=x", 200, "3000x1500", 4.5},
        {"&shot=x&clip=" + clipID, 200, "3000x1500", 0},
        {"&clip=" + clipID + "&at=1.25&w=10", 200, "32x16", 1.25},
        {"&clip=" + clipID + "&w=5000", 200, "2048x1024", 0},
        {"&shot=999", 404, R"({"error":"no shot 999"})", std::nullopt},
        {"&clip=999", 404, R"({"error":"no clip 999"})", std::nullopt},
        {"&at=3", 400, R"({"error":"thumb needs ?shot=<id> or ?clip=<id>&at=<s>"})", std::nullopt},
    };
    for (const auto& c : cases) {
        // Without this the times of earlier cases would pile up and the exact comparison below
        // would fail.
        source->asked.clear();
        auto answer = get(c.query);
        SCOPED_TRACE(c.query);
        EXPECT_EQ(answer.status, c.status);
        EXPECT_EQ(answer.body, c.body);
        if (c.status == 200) {
            EXPECT_EQ(answer.headers["content-type"], "image/jpeg");
        }
        EXPECT_EQ(source->asked, c.time ? std::vector<double>{*c.time} : std::vector<double>{});
    }
    // Once a quit has begun, nobody waits for the picture: it is not read.
    source->asked.clear();
    // Placed after the table because those cases need the same queue still running.
    service.queue.beginClosing();
    const Answer quitting = get("&clip=" + clipID);
    EXPECT_EQ(quitting.status, 503);
    EXPECT_EQ(quitting.json()["error"], "Tarnix is quitting, so this was not read.");
    EXPECT_TRUE(source->asked.empty());
    // A file nothing can decode has no picture.
    RoutesFixture plain;
    // The clip is known here, so the sentence speaks of a missing picture, unlike `no clip 999`
    // above.
    auto refused = plain.authorizedCall("GET", "/thumb?clip=" + std::to_string(plain.clip.id.raw));
    EXPECT_EQ(refused.status, 404);
    EXPECT_EQ(refused.json()["error"], "no picture for clip " + std::to_string(plain.clip.id.raw));
}

} // namespace
} // namespace tarnix::testing
