#include <gtest/gtest.h>

#include <functional>
#include <regex>
#include <set>

#include <sys/stat.h>

#include "serve/mcp_tools.h"
#include "serve_fixture.h"
#include "store/clips.h"
#include "store/folders.h"
#include "store/projects.h"
#include "support/footage_fixture.h"

namespace tarnix::testing {
namespace {

namespace fs = std::filesystem;

// Every file and folder below the folder, links not followed.
std::set<fs::path> everythingIn(const fs::path& folder) {
    std::set<fs::path> found;
    std::error_code error;
    for (fs::recursive_directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
        found.insert(it->path());
    return found;
}

// Each tool that takes a path from the assistant, with that path in its
// place.
struct PathTool {
    const char* name;
    // `clip` is a file any tool would take.
    std::function<nlohmann::json(const std::string& path, std::int64_t project, const std::string& clip)> arguments;
};

const PathTool pathTools[] = {
    {"add_media",
     [](const std::string& path, std::int64_t project, const std::string& clip) {
         return nlohmann::json{{"project", project}, {"paths", {clip, path}}};
     }},
    // The shoot's file comes before the hostile path: no project may be made
    // for it.
    {"add_projects",
     [](const std::string& path, std::int64_t, const std::string& clip) {
         return nlohmann::json{{"shoots", {{{"name", "Trip"}, {"paths", {clip, path}}}}}};
     }},
    {"propose_projects",
     [](const std::string& path, std::int64_t, const std::string&) {
         return nlohmann::json{{"path", path}};
     }},
    {"set_project_folder",
     [](const std::string& path, std::int64_t project, const std::string&) {
         return nlohmann::json{{"project", project}, {"path", path}, {"following", true}};
     }},
    {"back_up_studio",
     [](const std::string& path, std::int64_t, const std::string&) {
         return nlohmann::json{{"folder", path}};
     }},
    {"publish_project",
     [](const std::string& path, std::int64_t project, const std::string&) {
         return nlohmann::json{{"project", project}, {"folder", path}};
     }},
};

// A hostile path in any tool's hands gets one sentence saying what is
// wrong, and nothing is written: no clip, project, folder row, package or
// file, here or in the working folder.
TEST(ToolPaths, HostilePathsAreRefusedWithASentenceAndNothingIsWritten) {
    quietLogs();
    FootageService footage;
    Studio& studio = footage.studio();
    StudioStore& store = footage.store();
    const ProjectID project = createProject(store, "Shoot", {}, false).id;

    TempDir dir;
    const fs::path file = writeFile(dir / "clip.mov");
    ASSERT_EQ(::mkfifo((dir / "fifo.mov").c_str(), 0600), 0);
    fs::create_symlink("/dev/zero", dir / "zero.mov");
    fs::create_symlink("/dev/urandom", dir / "random.mov");
    fs::create_symlink(dir / "loop-b", dir / "loop-a");
    fs::create_symlink(dir / "loop-a", dir / "loop-b");
    const std::string folder = dir.path().string();
    const std::string hostile[] = {
        "Backups",
        "./clip.mov",
        folder + std::string(1, '\0') + "/../../../etc",
        folder + "/fifo.mov",
        folder + "/zero.mov",
        folder + "/random.mov",
        "/proc/self/mem",
        "file:///etc/passwd",
        "file://" + folder,
        folder + "/" + std::string(300, 'a'),
        file.string() + "/Backups",
        folder + "/loop-a",
        folder + "/loop-a/x.mov",
    };

    // A relative path would land in the working folder.
    TempDir working;
    const fs::path wasWorking = fs::current_path();
    fs::current_path(working.path());
    const std::set<fs::path> before = everythingIn(dir.path());
    // add_projects names the shoot and the path it refused.
    const std::regex sentence("(That (folder|file or folder)|The shoot \"Trip\" was not added because .+) can't be "
                              "used: [a-zA-Z' ,]+\\.");
    for (const PathTool& tool : pathTools)
        for (const std::string& path : hostile) {
            const std::string refusal =
                failureOf([&] { callTool(tool.name, tool.arguments(path, project.raw, file.string()), studio); });
            EXPECT_TRUE(std::regex_match(refusal, sentence)) << tool.name << " " << path << ": " << refusal;
        }
    fs::current_path(wasWorking);
    EXPECT_EQ(projects(store).size(), 1u);
    EXPECT_TRUE(clipsIn(store, project).empty());
    EXPECT_TRUE(projectFolders(store, std::nullopt).empty());
    EXPECT_TRUE(packages(store).empty());
    EXPECT_EQ(everythingIn(dir.path()), before);
    EXPECT_TRUE(everythingIn(working.path()).empty());
}

} // namespace
} // namespace tarnix::testing
