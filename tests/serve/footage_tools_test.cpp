#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "../core/footage_fixture.h"
#include "serve_fixture.h"

namespace tarnix::testing {
namespace {

using namespace std::chrono_literals;

// Reads mp4 files as two seconds of one grey picture: the files are real,
// made with the ffmpeg command, but decoding them belongs to the platform.
class GreySource final : public MediaSource {
public:
    std::set<std::string> supportedExtensions() const override { return {"mp4"}; }
    MediaKind kind(const std::filesystem::path&) const override { return MediaKind::video; }
    ClipProbe probe(const std::filesystem::path& file) const override {
        if (!std::filesystem::exists(file))
            throw std::system_error(std::make_error_code(std::errc::no_such_file_or_directory));
        return ClipProbe{.duration = 2, .fps = 25, .width = 64, .height = 36};
    }
    void frames(const std::filesystem::path&, const std::vector<double>& times, std::int64_t, double,
                const FrameSink& sink) const override {
        for (double time : times)
            if (!sink(SampledFrame{time, Picture(64, 36, 128, 128, 128)})) return;
    }
    Picture picture(const std::filesystem::path&, double, std::int64_t, std::stop_token) const override {
        return Picture(64, 36, 128, 128, 128);
    }
    bool extractAudio(const std::filesystem::path&, const std::filesystem::path&) const override { return false; }
};

// Every picture and every text along the first axis.
class OneAxisEmbedder final : public Embedder {
public:
    std::int64_t dimension() const override { return StudioStore::vectorValues; }
    std::string name() const override { return "one axis"; }
    std::vector<float> embedPicture(const Picture&) const override { return along(); }
    std::vector<float> embedText(std::string_view) const override { return along(); }
    void warmUp(EmbedderTower) const override {}

private:
    static std::vector<float> along() {
        std::vector<float> vector(StudioStore::vectorValues, 0.0f);
        vector[0] = 1;
        return vector;
    }
};

StudioAdapters roadAdapters() {
    StudioAdapters adapters = plainAdapters();
    adapters.embedder = std::make_shared<OneAxisEmbedder>();
    adapters.media = std::make_shared<GreySource>();
    auto volumes = std::make_shared<FixedVolumes>();
    volumes->table = {volumeAt("/", "root-uuid")};
    adapters.volumes = volumes;
    return adapters;
}

std::filesystem::path makeTestClip(const std::filesystem::path& file) {
    std::filesystem::create_directories(file.parent_path());
    const std::string command = "ffmpeg -nostdin -loglevel error -y -f lavfi -i testsrc=s=64x36:r=25:d=2 "
                                "-c:v mpeg4 '" +
                                file.string() + "'";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    return file;
}

// An assistant's session: every tool is called over the loopback endpoint.
struct Assistant {
    ServerFixture server{roadAdapters()};
    std::int64_t nextID = 1;

    nlohmann::json rpc(const std::string& method, nlohmann::json params = nlohmann::json::object()) {
        return server.rpc({{"jsonrpc", "2.0"}, {"id", nextID++}, {"method", method}, {"params", std::move(params)}});
    }
    // The tool's result: its structured answer, or its error text.
    nlohmann::json tool(const std::string& name, nlohmann::json arguments) {
        nlohmann::json answer = rpc("tools/call", {{"name", name}, {"arguments", std::move(arguments)}});
        if (answer.contains("error")) return answer["error"]["message"];
        const nlohmann::json& result = answer["result"];
        if (result.value("isError", false)) return result["content"][0]["text"];
        return result["structuredContent"];
    }

    // Asks again until the answer satisfies `done`, or gives up after a
    // minute; answers the last answer.
    template <typename Done>
    nlohmann::json until(const std::string& name, const nlohmann::json& arguments, Done done) {
        const auto giveUp = std::chrono::steady_clock::now() + 60s;
        nlohmann::json answer = tool(name, arguments);
        while (!done(answer) && std::chrono::steady_clock::now() < giveUp) {
            std::this_thread::sleep_for(20ms);
            answer = tool(name, arguments);
        }
        return answer;
    }
};

TEST(AssistantRoad, FindsTheShotsOfFootageItAddedOnceIndexed) {
    quietLogs();
    Assistant assistant;
    ASSERT_TRUE(assistant.rpc("initialize")["result"].contains("serverInfo"));

    const nlohmann::json project = assistant.tool("create_project", {{"name", "Harbour"}});
    ASSERT_TRUE(project.is_object()) << project;
    EXPECT_EQ(project["name"], "Harbour");
    const std::int64_t id = project["id"];

    // Searched before the footage arrives, so that the index already holds
    // the project when its clip finishes.
    const nlohmann::json browse{{"query", "kind:video"}, {"project", id}};
    EXPECT_EQ(assistant.tool("search", browse)["matching"], 0);

    const auto card = assistant.server.service.dir / "card";
    const auto clip = makeTestClip(card / "A001.mp4");
    writeFile(card / "notes.txt");
    const nlohmann::json added = assistant.tool("add_media", {{"project", id}, {"paths", {card.string()}}});
    ASSERT_TRUE(added.is_object()) << added;
    EXPECT_EQ(added["added"], 1);
    EXPECT_EQ(added["alreadyThere"], 0);
    EXPECT_EQ(added["skipped"], nlohmann::json::object());
    const std::int64_t clipID = added["clips"][0];

    const nlohmann::json clips = assistant.until("clips", {{"project", id}}, [](const nlohmann::json& answer) {
        return answer["clips"].size() == 1 && answer["clips"][0]["indexState"] == "indexed";
    });
    ASSERT_EQ(clips["clips"].size(), 1u) << clips;
    EXPECT_EQ(clips["clips"][0], (nlohmann::json{{"id", clipID},
                                                 {"filename", "A001.mp4"},
                                                 {"path", clip.string()},
                                                 {"duration", 2.0},
                                                 {"kind", "video"},
                                                 {"indexState", "indexed"},
                                                 {"offline", false}}));

    const nlohmann::json found =
        assistant.until("search", browse, [](const nlohmann::json& answer) { return answer["matching"] != 0; });
    ASSERT_EQ(found["results"].size(), 1u) << found;
    EXPECT_EQ(found["results"][0]["clipID"], clipID);
    EXPECT_EQ(found["results"][0]["clip"], "A001.mp4");
}

TEST(AssistantRoad, RefusesArgumentsItCannotUse) {
    quietLogs();
    Assistant assistant;
    struct Case {
        std::string tool;
        nlohmann::json arguments;
        std::string refusal;
    };
    const Case cases[] = {
        {"create_project", {{"name", ""}}, "name is required and must be a non-empty string"},
        {"add_media", {{"paths", {"/footage"}}}, "project is required and must be an integer"},
        {"add_media", {{"project", 1}, {"paths", {""}}}, "paths is required and must be a non-empty array of strings"},
        {"clips", nlohmann::json::object(), "project is required and must be an integer"},
    };
    for (const Case& c : cases) EXPECT_EQ(assistant.tool(c.tool, c.arguments), c.refusal) << c.tool;
    EXPECT_EQ(assistant.tool("clips", {{"project", 999}}), (nlohmann::json{{"clips", nlohmann::json::array()}}));
}

} // namespace
} // namespace tarnix::testing
