#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include <nlohmann/json.hpp>

#include "store/studio_open_error.h"
#include "studio_fixture.h"
#include "store/internal/studio_migrations.h"

namespace tarnix {
namespace {

using testing::StudioFixture;
using testing::TempDir;

std::vector<std::string> firstSteps(std::size_t count) {
    const auto& all = studioMigrations();
    return {all.begin(), all.begin() + static_cast<std::ptrdiff_t>(count)};
}

std::string fileBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

std::vector<std::string> namesIn(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

std::string scalar(Connection& conn, const std::string& sql) {
    Statement statement = conn.prepare(sql);
    statement.bind({});
    return statement.step() ? statement.text(0) : "no row";
}

TEST(StudioMigrations, NewStudioIsAtCurrentSchema) {
    StudioFixture studio;
    EXPECT_EQ(studioMigrations().size(), 36u);
    EXPECT_EQ(studio.text("PRAGMA user_version"), "36");
    EXPECT_EQ(studio.text("PRAGMA page_size"), "65536");
    EXPECT_EQ(studio.text("PRAGMA journal_mode"), "wal");
    EXPECT_EQ(studio.text("PRAGMA foreign_keys"), "1");
    EXPECT_EQ(studio.text("SELECT id || ':' || name FROM studio"), "1:Studio");
    EXPECT_EQ(studio.text("SELECT COUNT(*) FROM sqlite_master WHERE name IN ('camera_alias', 'shot_rerank')"), "0");
    EXPECT_EQ(studio.text("SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name NOT LIKE '%fts_%'"), "41");
    // A new studio is never backed up.
    const auto names = namesIn(studio.path.parent_path());
    EXPECT_TRUE(std::none_of(names.begin(), names.end(), [](const std::string& name) { return name.find(".pre-v") != std::string::npos; }));
}

// The single quote in the folder name must survive the copy made before
// migrating.
TEST(StudioMigrations, MigrationKeepsTwoBackups) {
    TempDir dir;
    const auto folder = dir / "Editor's Studio.tarnixstudio";
    std::filesystem::create_directories(folder);
    const auto path = folder / "Studio.sqlite";
    {
        Connection conn(path.string());
        migrate(conn, path, firstSteps(29));
        conn.exec("INSERT INTO project (name, created_at) VALUES ('Old shoot', 0)");
    }
    for (const char* name : {"Studio.pre-v31.sqlite", "Studio.pre-v34.sqlite", "Studio.pre-v35.sqlite", "Studio.pre-vX.sqlite"})
        std::ofstream(folder / name) << "old";

    StudioStore store(path);

    EXPECT_EQ(namesIn(folder), (std::vector<std::string>{"Studio.pre-v35.sqlite", "Studio.pre-v36.sqlite",
                                                          "Studio.pre-vX.sqlite", "Studio.sqlite", "Studio.sqlite-shm",
                                                          "Studio.sqlite-wal"}));
    Connection backup((folder / "Studio.pre-v36.sqlite").string());
    EXPECT_EQ(backup.userVersion(), 29);
    EXPECT_EQ(scalar(backup, "SELECT name FROM project"), "Old shoot");
    Connection migrated(path.string());
    EXPECT_EQ(migrated.userVersion(), 36);
    EXPECT_EQ(scalar(migrated, "SELECT name FROM project"), "Old shoot");
}

TEST(StudioMigrations, NewerStudioIsRefusedUntouched) {
    TempDir dir;
    const auto path = dir / "Studio.sqlite";
    {
        StudioStore store(path);
    }
    {
        Connection conn(path.string());
        conn.exec("PRAGMA user_version = 37");
    }
    const std::string before = fileBytes(path);
    try {
        StudioStore store(path);
        FAIL() << "a newer studio was opened";
    } catch (const StudioOpenError& error) {
        EXPECT_STREQ(error.what(), "This studio was made by a newer version of Tarnix. Install the latest version to open it.");
        EXPECT_EQ(error.found(), 37);
        EXPECT_EQ(error.supported(), 36);
    }
    EXPECT_EQ(fileBytes(path), before);
    EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"Studio.sqlite"});
}

TEST(StudioMigrations, CameraAliasesBecomeRulesWhateverTheirText) {
    TempDir dir;
    const auto path = dir / "Studio.sqlite";
    {
        Connection conn(path.string());
        migrate(conn, std::nullopt, firstSteps(9));
        conn.exec("INSERT INTO project (name, created_at) VALUES ('p', 0)");
        conn.run("INSERT INTO camera_alias VALUES (?, 'A cam')", {R"(Sony "FX6" \ Mk.II)"});
        conn.run("INSERT INTO clip (project_id, path, filename, camera_model) VALUES (1, '/a.mov', 'a.mov', ?)",
                 {R"(Sony "FX6" \ Mk.II)"});
    }
    StudioStore store(path);
    Connection conn(path.string());
    const nlohmann::json predicates = nlohmann::json::parse(scalar(conn, "SELECT predicates FROM rule"));
    EXPECT_EQ(predicates, nlohmann::json::parse(R"([{"attribute":"model","op":"","values":["sony fx6 \\ mk.ii"]}])"));
    EXPECT_EQ(scalar(conn, "SELECT action || '|' || value || '|' || enabled FROM rule"), "camera|A cam|1");
    EXPECT_EQ(scalar(conn, "SELECT camera_label FROM clip"), "A cam");
}

TEST(StudioMigrations, FailingStepLeavesDatabaseAsItWas) {
    TempDir dir;
    const auto path = dir / "Studio.sqlite";
    Connection conn(path.string());
    migrate(conn, path, firstSteps(2));
    std::vector<std::string> steps = firstSteps(4);
    steps.push_back("CREATE TABLE broken (");
    EXPECT_THROW(migrate(conn, path, steps), SQLiteError);
    EXPECT_EQ(conn.userVersion(), 2);
    EXPECT_EQ(scalar(conn, "SELECT COUNT(*) FROM sqlite_master WHERE name = 'transcript'"), "0");
    EXPECT_EQ(scalar(conn, "PRAGMA busy_timeout"), "5000");
}

} // namespace
} // namespace tarnix
