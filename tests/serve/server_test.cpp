/*
 * Covers the server itself more than its routes: the serve.json discovery file, the token and its
 * reset, origins, pairing, the log, and a listener left without its server. Tests that plant files
 * first build a TarnixServer themselves, because start() reads, tidies and writes the folder, and
 * ServerFixture has already called it once constructed. The port and token from start() are what
 * later requests and file checks are compared with. Pairing tests keep a question open across
 * requests, so they must drain the main queue between steps.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <future>
#include <regex>
#include <sys/stat.h>
#include <unistd.h>

#include "serve_fixture.h"
#include "support/logs.h"

namespace tarnix::testing {
namespace {

// A file that cannot be opened reads as empty, and parse throws on that as it does on broken JSON,
// which fails the calling test.
nlohmann::json readJsonFile(const std::filesystem::path& file) {
    std::ifstream in(file);
    return nlohmann::json::parse(in);
}

TEST(TarnixServer, WritesAnOwnerOnlyDiscoveryFile) {
    ServerFixture fixture;
    const auto file = fixture.folder / "serve.json";
    struct stat info {};
    ASSERT_EQ(::stat(file.c_str(), &info), 0);
    // The mask drops the file type bits that st_mode also holds, leaving the permissions: read and
    // write for the owner alone.
    EXPECT_EQ(info.st_mode & 0777, 0600);
    auto discovery = readJsonFile(file);
    const std::string url = "http://127.0.0.1:" + std::to_string(fixture.address.port);
    EXPECT_EQ(
        discovery,
        (nlohmann::json{
            {"mcp", url + "/mcp"}, {"port", fixture.address.port}, {"token", fixture.address.token}, {"url", url}}));
    // regex_match has to match the whole string, so this means exactly 64 lower-case hex digits.
    EXPECT_TRUE(std::regex_match(fixture.address.token, std::regex("[0-9a-f]{64}")));
    EXPECT_EQ(fixture.server.discoveryPath(), file);
    // Given the path of a file in the studio folder, discoveryFile names the serve.json beside it.
    EXPECT_EQ(discoveryFile(fixture.folder / "Studio.sqlite"), file);
    // Nothing is left beside it from writing.
    for (const auto& entry : std::filesystem::directory_iterator(fixture.folder))
        EXPECT_EQ(entry.path().string().find(".partial"), std::string::npos) << entry.path();
}

TEST(TarnixServer, KeepsAValidStoredTokenAcrossStarts) {
    StudioService service;
    const auto folder = service.dir / "Kept.tarnixstudio";
    std::filesystem::create_directories(folder);
    struct Case {
        std::string stored;
        bool kept;
    };
    const std::string upper(64, 'A');
    // Upper-case hex is valid and kept, but comes back in lower case, so 64 `A` become 64 `a`. The
    // second token is one digit short; the third has the right length but ends in a letter that is
    // not hex.
    const Case cases[] = {{upper, true}, {std::string(63, 'a'), false}, {std::string(63, 'a') + "g", false}};
    for (const auto& c : cases) {
        std::ofstream(folder / "serve.json") << nlohmann::json{{"token", c.stored}}.dump();
        // Needed for the valid token to be kept: a file that others can read has its token
        // ignored, and the default permissions depend on the umask.
        std::filesystem::permissions(folder / "serve.json", std::filesystem::perms(0600));
        TarnixServer server(service.studio, folder, 0, service.queue);
        auto address = server.start();
        // Comparing 63 characters also catches a token made by padding or patching the stored one
        // instead of making a new one.
        if (c.kept)
            EXPECT_EQ(address.token, std::string(64, 'a'));
        else
            EXPECT_NE(address.token.substr(0, 63), std::string(63, 'a'));
        EXPECT_EQ(readJsonFile(folder / "serve.json")["token"], address.token);
    }
}

// Whatever stands where the discovery file goes, the launch goes on: a
// token is taken only from the user's own small regular file that others
// can neither read nor change, anything else is not read (the log says why)
// and is replaced by a new owner-only file, never written through; what
// cannot be replaced is said in the log.
TEST(TarnixServer, ReadsAndWritesTheDiscoveryFileWithoutTrustingWhatStandsThere) {
    quietLogs();
    StudioService service;
    // Well formed, so when it is not used, the reason is the file it stands in and not the token.
    const std::string planted(64, 'c');
    const std::string plantedFile = nlohmann::json{{"token", planted}}.dump();
    const auto elsewhere = service.dir / "elsewhere.json";
    // `place` puts the obstacle where serve.json belongs and `logged` is the line it must cause.
    // `written` is false when start() cannot put its own file there. An ASSERT inside `place` ends
    // just that function, not the test.
    struct Case {
        std::string name;
        std::function<void(const std::filesystem::path&)> place;
        std::string logged;
        bool written = true;
    };
    // Some obstacles would hang a plain read: /dev/zero never ends, and opening a pipe for reading
    // waits for a writer. Such a case would stall the test instead of failing an assertion.
    const Case cases[] = {
        {"link to a file with a token",
         [&](const std::filesystem::path& file) {
             std::ofstream(elsewhere) << plantedFile;
             std::filesystem::create_symlink(elsewhere, file);
         },
         "serve.json is a symbolic link: its token is not used, a new one is made"},
        {"link to an endless device",
         [](const std::filesystem::path& file) { std::filesystem::create_symlink("/dev/zero", file); },
         "serve.json is a symbolic link: its token is not used, a new one is made"},
        {"pipe", [](const std::filesystem::path& file) { ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0); },
         "serve.json is not a regular file: its token is not used, a new one is made"},
        {"another user's file",
         [&](const std::filesystem::path& file) {
             std::ofstream(file) << plantedFile;
             // Giving a file to another user takes privileges on Linux, so this case depends on
             // the account that runs the tests. The -1 leaves the group unchanged.
             ASSERT_EQ(::chown(file.c_str(), ::geteuid() + 1, static_cast<gid_t>(-1)), 0);
         },
         "serve.json belongs to another user: its token is not used, a new one is made"},
        {"file others can read",
         [&](const std::filesystem::path& file) {
             std::ofstream(file) << plantedFile;
             std::filesystem::permissions(file, std::filesystem::perms(0644));
         },
         "serve.json can be read by other users: its token is not used, a new one is made"},
        {"large file",
         [&](const std::filesystem::path& file) {
             // JSON allows trailing spaces, so this would still parse; its size alone rules it
             // out. The owner-only permissions below keep it from being refused as readable by
             // others first.
             std::ofstream(file) << plantedFile << std::string(8'000, ' ');
             std::filesystem::permissions(file, std::filesystem::perms(0600));
         },
         "serve.json is larger than 4096 bytes: its token is not used, a new one is made"},
        {"folder", [](const std::filesystem::path& file) { std::filesystem::create_directories(file / "inside"); },
         "serve.json could not be written, so panels cannot find this studio: Is a directory", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case has its own folder, so a file written by one start cannot be read by the next.
        const auto folder = service.dir / (c.name + ".tarnixstudio");
        std::filesystem::create_directories(folder);
        const auto file = folder / "serve.json";
        c.place(file);
        TarnixServer server(service.studio, folder, 0, service.queue);
        // Returns an address even when serve.json cannot be written, as in the folder case, whose
        // non-empty directory cannot be replaced.
        const auto address = server.start();
        EXPECT_NE(address.token, planted);
        EXPECT_TRUE(logged(c.logged));
        struct stat info {};
        // lstat looks at the entry itself. stat would follow a link left in place and report the
        // regular file behind it.
        ASSERT_EQ(::lstat(file.c_str(), &info), 0);
        EXPECT_EQ(S_ISREG(info.st_mode), c.written);
        if (c.written) {
            EXPECT_EQ(info.st_mode & 0777, 0600);
            EXPECT_EQ(info.st_uid, ::geteuid());
            EXPECT_EQ(readJsonFile(file)["token"], address.token);
        }
    }
    // What the link named is left as it was.
    std::ifstream kept(elsewhere);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), plantedFile);
}

TEST(TarnixServer, RemovesDiscoveryPartialsLeftByAKillAtStart) {
    StudioService service;
    const auto folder = service.dir / "Killed.tarnixstudio";
    std::filesystem::create_directories(folder);
    // The form that is removed: serve.json, sixteen hex digits, then partial. Each name below
    // departs from it in one place: the middle part, the file it belongs to, or an extra ending.
    const std::string stale = "serve.json.0123456789abcdef.partial";
    // Names that only look alike are not the server's to remove.
    const std::string others[] = {"serve.json.notes.partial", "cuts.json.0123456789abcdef.partial",
                                  "serve.json.0123456789abcdef.partial.mov"};
    std::ofstream(folder / stale) << R"({"tok)";
    for (const auto& name : others) std::ofstream(folder / name) << "kept";
    // Built after the files are planted, since the removal happens at start.
    TarnixServer server(service.studio, folder, 0, service.queue);
    server.start();
    EXPECT_FALSE(std::filesystem::exists(folder / stale));
    for (const auto& name : others) EXPECT_TRUE(std::filesystem::exists(folder / name)) << name;
}

TEST(TarnixServer, AsksForTheBearerToken) {
    ServerFixture fixture;
    const std::string token = fixture.address.token;
    struct Case {
        std::string target;
        std::map<std::string, std::string> headers;
        int status;
    };
    // The scheme is case-sensitive, and one character too many or too few is refused. A good token
    // in the query is enough even beside a wrong header, so either place can let a request in.
    const Case cases[] = {
        {"/tools", {}, 401},
        {"/tools", {{"authorization", "bearer " + token}}, 401},
        {"/tools", {{"authorization", "Bearer " + token + "x"}}, 401},
        {"/tools", {{"authorization", "Bearer " + token}}, 200},
        {"/tools?token=" + token, {{"authorization", "Bearer wrong"}}, 200},
        {"/tools?token=" + token.substr(1), {}, 401},
    };
    for (const auto& c : cases) {
        auto answer = fixture.call("GET", c.target, {}, c.headers);
        EXPECT_EQ(answer.status, c.status) << c.target;
        // The refusal reads the same in all four cases and does not tell which part was wrong.
        if (c.status == 401) {
            EXPECT_EQ(answer.body, R"({"error":"bad or missing token"})");
        }
    }
}

TEST(TarnixServer, ResetTokenRetiresTheOldOne) {
    StudioService service;
    TarnixServer idle(service.studio, service.dir / "Idle", 0, service.queue);
    // A server that was never started has no token to replace and returns nothing.
    EXPECT_FALSE(idle.resetToken());

    ServerFixture fixture;
    // Taken before the reset. `fixture.address` is a copy from start() and keeps the old token
    // afterwards, so later requests must use `renewed`.
    auto old = fixture.bearer();
    auto renewed = fixture.server.resetToken();
    ASSERT_TRUE(renewed);
    // The port stays, so the listener goes on under the same address and a client needs just the
    // new token.
    EXPECT_EQ(renewed->port, fixture.address.port);
    EXPECT_NE(renewed->token, fixture.address.token);
    EXPECT_EQ(fixture.call("GET", "/tools", {}, old).status, 401);
    EXPECT_EQ(fixture.call("GET", "/tools", {}, {{"authorization", "Bearer " + renewed->token}}).status, 200);
    // The discovery file must follow the reset, or a panel reading it would pick up the retired
    // token.
    EXPECT_EQ(readJsonFile(fixture.folder / "serve.json")["token"], renewed->token);

    fixture.server.stop();
    EXPECT_FALSE(fixture.server.address());
    // After stop() nothing listens on the port, and connectTo reports the refused connection as
    // -1.
    EXPECT_EQ(connectTo(renewed->port), -1);
}

TEST(TarnixServer, ChecksOriginsAndEchoesOnlyLoopbackOnes) {
    ServerFixture fixture;
    struct Case {
        std::string origin;
        int status;
        std::string body; // checked when not empty
        bool cors;
    };
    const Case cases[] = {
        {"null", 200, R"({"name":"tarnix","ok":true})", true},
        {"http://localhost:3000", 200, "", true},
        {"http://127.0.0.1", 200, "", true},
        {"http://[::1]:8080", 200, "", true},
        {"https://evil.example", 403, R"({"error":"origin https://evil.example not allowed"})", false},
        {"http://127.0.0.1.evil.example", 403, "", false},
        {"http://localhost@evil.example", 403, "", false},
        {"not a url", 403, R"({"error":"bad origin"})", false},
        {"file://", 200, R"({"name":"tarnix","ok":true})", true},
        {"file:///etc", 403, R"({"error":"bad origin"})", false},
    };
    for (const auto& c : cases) {
        // No token is sent: /health answers without one, so the status depends on the origin
        // alone.
        auto answer = fixture.call("GET", "/health", {}, {{"origin", c.origin}});
        SCOPED_TRACE(c.origin);
        EXPECT_EQ(answer.status, c.status);
        if (!c.body.empty()) {
            EXPECT_EQ(answer.body, c.body);
        }
        EXPECT_EQ(answer.headers.contains("access-control-allow-origin"), c.cors);
        if (c.cors) {
            EXPECT_EQ(answer.headers["access-control-allow-origin"], c.origin);
            // The answer differs by origin, and this header tells caches not to reuse it for
            // another one.
            EXPECT_EQ(answer.headers["vary"], "origin");
        }
    }
    // Browsers send preflights without the authorization header, so this must succeed with no
    // token, here on a path that has no route of its own.
    auto preflight = fixture.call("OPTIONS", "/anything", {}, {{"origin", "http://localhost"}});
    EXPECT_EQ(preflight.status, 204);
    EXPECT_EQ(preflight.headers["access-control-allow-methods"], "GET, POST, OPTIONS");
    EXPECT_EQ(preflight.headers["access-control-allow-headers"],
              "authorization, content-type, mcp-protocol-version, mcp-method, mcp-name");
    EXPECT_EQ(preflight.headers["access-control-max-age"], "600");
    EXPECT_EQ(fixture.call("OPTIONS", "/x").headers.count("access-control-allow-origin"), 0u);
}

TEST(TarnixServer, PairsAPanelOnlyWithTheUsersApproval) {
    ServerFixture fixture;
    // No approval callback is set yet, so there is nobody to ask and pairing is refused at once.
    auto refused = fixture.call("POST", "/pair", R"({"name":"Cut"})");
    EXPECT_EQ(refused.status, 403);
    EXPECT_EQ(refused.json()["error"],
              "Pairing needs the Tarnix app. Paste the token from Tarnix \u203a Copy Panel Token.");

    std::vector<std::string> asked;
    std::function<void(bool)> pending;
    // Stores the answer function without calling it, which keeps the question open until the test
    // decides.
    fixture.server.setApprove([&](const std::string& panel, std::function<void(bool)> answer) {
        asked.push_back(panel);
        pending = std::move(answer);
    });
    // The first pairing waits for the user while a second one arrives.
    const std::uint16_t port = fixture.address.port;
    // Started with std::async and not through serving(), which would wait for an answer that
    // cannot come before `pending` is called. The name is two spaces and 100 letters; it is shown
    // trimmed and cut to 60.
    auto first = std::async(std::launch::async, [port] {
        return roundTrip(port, requestText("POST", "/pair", R"({"name":"  )" + std::string(100, 'p') + "\"}"));
    });
    ASSERT_TRUE(drainUntil(fixture.service.queue, [&] { return bool(pending); }));
    // Answered while the first question is still open and without a second one: `asked` holds a
    // single name below.
    auto second = fixture.call("POST", "/pair", "");
    EXPECT_EQ(second.status, 409);
    EXPECT_EQ(second.statusLine, "HTTP/1.1 409 Conflict");
    EXPECT_EQ(second.json()["error"], "Tarnix is already asking about another panel.");
    // Emptying `pending` before calling it matters: the next wait for a question would otherwise
    // be met by this old one.
    std::exchange(pending, nullptr)(true);
    // The reply may still need the main queue, so it is drained while another thread waits for the
    // result.
    auto paired = fixture.serving([&] { return first.get(); });
    EXPECT_EQ(paired.status, 200);
    EXPECT_EQ(paired.json(), (nlohmann::json{{"token", fixture.address.token}, {"url", fixture.address.url()}}));
    EXPECT_EQ(asked, std::vector<std::string>{std::string(60, 'p')});

    // Without a body there is no name, and the question falls back to `A panel`.
    auto declined = std::async(std::launch::async, [port] { return roundTrip(port, requestText("POST", "/pair")); });
    ASSERT_TRUE(drainUntil(fixture.service.queue, [&] { return bool(pending); }));
    EXPECT_EQ(asked.back(), "A panel");
    std::exchange(pending, nullptr)(false);
    auto answer = fixture.serving([&] { return declined.get(); });
    EXPECT_EQ(answer.status, 403);
    EXPECT_EQ(answer.json()["error"], "Not allowed in Tarnix.");
}

// Any page can ask to pair, so its name is shown and logged without what
// could forge a log line or turn the question around, and a page that
// goes away takes its question with it: the next one is asked.
TEST(TarnixServer, APanelThatHangsUpEndsItsQuestionAndItsNameIsShownClean) {
    ServerFixture fixture;
    quietLogs();
    std::vector<std::string> asked;
    std::function<void(bool)> pending;
    int withdrawn = 0;
    // The second callback tells that the open question has been withdrawn; the count shows how
    // often.
    fixture.server.setApprove(
        [&](const std::string& panel, std::function<void(bool)> answer) {
            asked.push_back(panel);
            pending = std::move(answer);
        },
        [&] { ++withdrawn; });
    const std::uint16_t port = fixture.address.port;
    // A bare socket in place of roundTrip, which would stay waiting for the answer, so that the
    // test can hang up in the middle of the question.
    const int leaving = connectTo(port);
    // In the raw string the escapes reach the server as JSON and are decoded there: line breaks, a
    // right-to-left override and an isolate mark. They are dropped without a space in their place,
    // which gives CutRoomgnp.exe.
    sendAll(leaving, requestText("POST", "/pair", R"({"name":"Cut\nRoom\u202Egnp.exe\u2066\r\n"})"));
    ASSERT_TRUE(drainUntil(fixture.service.queue, [&] { return bool(pending); }));
    EXPECT_EQ(asked, std::vector<std::string>{"CutRoomgnp.exe"});
    EXPECT_TRUE(logged("asking whether CutRoomgnp.exe may pair"));
    for (const std::string& line : loggedIn("server")) EXPECT_EQ(line.find('\n'), std::string::npos) << line;

    ::close(leaving);
    EXPECT_TRUE(drainUntil(fixture.service.queue, [&] { return withdrawn > 0; }));
    EXPECT_EQ(withdrawn, 1);
    // Keeps the old answer function for a late call and empties `pending`, so the wait below ends
    // with the new question.
    auto stale = std::exchange(pending, nullptr);

    auto next = std::async(std::launch::async,
                           [port] { return roundTrip(port, requestText("POST", "/pair", R"({"name":"Grading"})")); });
    ASSERT_TRUE(drainUntil(fixture.service.queue, [&] { return bool(pending); }));
    EXPECT_EQ(asked.back(), "Grading");
    // The withdrawn question's answer, coming late, settles nothing.
    stale(true);
    std::exchange(pending, nullptr)(true);
    EXPECT_EQ(fixture.serving([&] { return next.get(); }).status, 200);
}

// Wrong tokens are noted in the log, never with what was sent, and at most
// once in a while however many come.
TEST(TarnixServer, LogsRefusedTokensSparinglyAndWithoutThem) {
    ServerFixture fixture;
    quietLogs();
    // The log is shared by the tests of this process, so lines already there are skipped.
    const std::size_t earlier = loggedIn("server").size();
    // Has the form of a real token, 64 hex digits, so it is refused for its value. It is sent in
    // both the query and the header, and a leak from either would be found below.
    const std::string guess = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(fixture.call("GET", "/tools?token=" + guess, "", {{"authorization", "Bearer " + guess}}).status, 401);
    std::vector<std::string> notes;
    const std::vector<std::string> lines = loggedIn("server");
    for (std::size_t i = earlier; i < lines.size(); ++i)
        if (lines[i].starts_with("refused ")) notes.push_back(lines[i]);
    ASSERT_EQ(notes.size(), 1u);
    // Five requests were refused, but the note is written at the first, so it counts 1, and the
    // rest add no line. The target is logged without its query, where the token was.
    EXPECT_EQ(notes[0], "refused 1 request without a good token, the latest GET /tools");
    // Searches the recent lines of the whole log, not just the server's.
    for (const LogLine& line : recentLogLines()) EXPECT_EQ(line.message.find(guess), std::string::npos);
}

TEST(TarnixServer, AListenerThatOutlivesItsServerAnswersGone) {
    StudioService service;
    auto listener = std::make_shared<HTTPListener>();
    std::uint16_t port = 0;
    {
        // The server goes at the closing brace, while `listener` is also held outside and keeps
        // the port open.
        TarnixServer server(service.studio, service.dir / "Gone", 0, service.queue, listener);
        port = server.start().port;
    }
    // Sent from the test's own thread with nobody draining the queue, so this answer has to come
    // without any work on the main queue.
    auto answer = roundTrip(port, requestText("GET", "/health"));
    EXPECT_EQ(answer.status, 500);
    EXPECT_EQ(answer.body, "gone");
}

} // namespace
} // namespace tarnix::testing
