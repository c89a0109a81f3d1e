/*
 * Runs the launched application and checks a backup of the studio by its two ways in, the window's
 * command and the server's back_up_studio tool. PanelAnswers stands in for the folder panel and
 * RecordedReveals for the file manager, so both have to be in place before backUpStudio is called.
 * The path handed to the file manager is how the tests learn the name of a copy made from the
 * window. The second test holds a copy half-way with HeldCopy and checks that the studio still
 * answers the windows and the server, and that quitting ends the copy without leftovers.
 */
#include <gtest/gtest.h>

#include <QRegularExpression>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "app/areas_view_controller.h"
#include "app/kit/file_manager.h"
#include "app/kit/status_line.h"
#include "app/launch_fixture.h"
#include "app/library/library_page.h"
#include "app/library_view_controller.h"
#include "app/main_window_controller.h"
#include "app/panel_answers.h"
#include "app/running_app.h"
#include "core/studio/backups.h"
#include "core/studio/studio.h"
#include "serve/serve_fixture.h"
#include "store/projects.h"
#include "support/held_copy.h"

namespace tarnix {
namespace {

namespace fs = std::filesystem;

using testing::PanelAnswers;

// The file manager's part, replaced for the test's life: the paths it was
// asked to show, and whether one is there to show them.
struct RecordedReveals {
    explicit RecordedReveals(bool shown) {
        // The hook keeps this object's address, which is why the type can't be copied and why the
        // destructor clears the hook. It records the paths before it answers, so they are known
        // even when shown is false.
        FileManager::hook = [this, shown](const QStringList& paths) {
            revealed = paths;
            return shown;
        };
    }
    ~RecordedReveals() { FileManager::hook = nullptr; }
    RecordedReveals(const RecordedReveals&) = delete;
    RecordedReveals& operator=(const RecordedReveals&) = delete;

    QStringList revealed;
};

bool isBackupOfDefault(const fs::path& copy) {
    // Anchored at both ends: "Default 2024-06-14 10.05.sqlite" matches, while a name with a
    // counter or a further ending doesn't. Digits are checked for their count only, not as a real
    // date.
    return QRegularExpression(R"(^Default \d{4}-\d\d-\d\d \d\d\.\d\d\.sqlite$)")
        .match(QString::fromStdString(copy.filename().string()))
        .hasMatch();
}

// Sends one MCP message with the studio's token and answers the response.
testing::Answer mcpCall(testing::Launch& launch, const nlohmann::json& message) {
    // The port and the token are read first, so that only the round trip runs inside serving. The
    // token comes from serve.json beside the database, so the studio must be launched and that
    // file written by then.
    const std::uint16_t port = launch.port();
    const std::string token =
        nlohmann::json::parse(testing::contents(launch.database().parent_path() / "serve.json"))["token"];
    return launch.serving([&] {
        return testing::roundTrip(
            port, testing::requestText("POST", "/mcp", message.dump(), {{"authorization", "Bearer " + token}}));
    });
}

nlohmann::json toolCall(std::string_view name, nlohmann::json arguments) {
    // nlohmann reads a brace list of pairs that begin with a string as an object, so the nested
    // braces become objects. The id can stay 1, as a round trip carries a single message.
    return {{"jsonrpc", "2.0"},
            {"id", 1},
            {"method", "tools/call"},
            {"params", {{"name", name}, {"arguments", std::move(arguments)}}}};
}

TEST(BackUpNow, RevealsTheCopyOrWithoutAFileManagerNamesItOnTheStudiosPage) {
    for (const bool fileManager : {true, false}) {
        testing::Launch launch;
        launch.run();
        ASSERT_NE(launch.delegate.studio, nullptr);
        launch.delegate.windows().showStudio();
        const MainWindowController& window = *launch.delegate.windows().main;
        StatusLine* status = nullptr;
        ASSERT_TRUE(testing::processEventsUntil([&] {
            return (status = window.window().findChild<StatusLine*>("studioStatus")) != nullptr;
        })) << fileManager;

        PanelAnswers panels;
        const fs::path folder = launch.home / "Backups here";
        panels.choose(folder);
        RecordedReveals reveals(fileManager);
        launch.delegate.switching().backUpStudio();
        EXPECT_EQ(panels.asked.at(0).prompt, "Back Up");
        // Waits in both rounds for the hook, which is called even when it will answer false.
        ASSERT_TRUE(testing::processEventsUntil([&] { return !reveals.revealed.isEmpty(); })) << fileManager;
        ASSERT_EQ(reveals.revealed.size(), 1);
        const fs::path copy = reveals.revealed[0].toStdString();
        EXPECT_EQ(copy.parent_path(), folder);
        EXPECT_TRUE(isBackupOfDefault(copy)) << copy;
        EXPECT_TRUE(fs::exists(copy));
        EXPECT_TRUE(launch.alerts.empty());

        const QString named = "Backed up to " + QString::fromStdString(copy.string());
        if (fileManager) {
            // A message that must not come can't be waited for, so ten rounds of events give a
            // stray one time to show.
            for (int round = 0; round < 10; ++round) QApplication::processEvents();
            EXPECT_TRUE(status->isHidden());
        } else {
            EXPECT_TRUE(testing::processEventsUntil([&] { return status->status() == named; }));
            EXPECT_TRUE(status->isVisible());
        }
    }
}

TEST(BackUpNow, HoldsUpNeitherTheWindowsNorTheServerAndAQuitGivesItUp) {
    testing::Launch launch;
    launch.run();
    ASSERT_NE(launch.delegate.studio, nullptr);
    // The day's copy is written first, so that the hold below catches the
    // one asked for.
    ASSERT_TRUE(testing::eventually(
        [&] { return launch.delegate.studioThread.run([&] { return !backups(*launch.delegate.studio).empty(); }); }));

    // The tool answers once its copy is written.
    const fs::path byTool = launch.home / "By tool";
    const testing::Answer written = mcpCall(launch, toolCall("back_up_studio", {{"folder", byTool.string()}}));
    ASSERT_EQ(written.status, 200);
    const nlohmann::json result = written.json()["result"];
    ASSERT_FALSE(result["isError"].get<bool>()) << written.body;
    const fs::path copy = result["structuredContent"]["path"].get<std::string>();
    EXPECT_EQ(copy.parent_path(), byTool);
    EXPECT_TRUE(isBackupOfDefault(copy)) << copy;
    EXPECT_TRUE(fs::exists(copy));

    // Held once its partial file is on disk.
    testing::HeldCopy held(true);
    PanelAnswers panels;
    const fs::path folder = launch.home / "Backups here";
    panels.choose(folder);
    RecordedReveals reveals(true);
    launch.delegate.switching().backUpStudio();
    ASSERT_TRUE(held.underWay());
    ASSERT_FALSE(fs::is_empty(folder)) << "the copy has begun writing";

    // Asked while the copy is under way: the windows first, as a copy
    // holding the studio would hold the server's answer for good.
    std::optional<std::size_t> projects;
    // The first lambda works on the studio and the second takes its count while the window's
    // events run, so projects stays empty until the answer is in.
    launch.delegate.link->call(
        launch.delegate.windows().main->window(), [](Studio& studio) { return tarnix::projects(*studio.store).size(); },
        [&projects](std::size_t count) { projects = count; });
    ASSERT_TRUE(testing::processEventsUntil([&] { return projects.has_value(); }));
    const testing::Answer summary = mcpCall(launch, toolCall("studio_summary", nlohmann::json::object()));
    ASSERT_EQ(summary.status, 200);
    EXPECT_EQ(summary.json()["result"]["structuredContent"]["name"], "Default") << summary.body;

    // The quit gives the copy up and leaves no partial file, nor a record
    // of one for the next launch.
    launch.delegate.applicationWillTerminate();
    EXPECT_TRUE(held.wasStopped());
    std::error_code none;
    // The folder may be gone or just empty. The error_code overload keeps is_empty from throwing
    // if the folder can't be read.
    EXPECT_TRUE(!fs::exists(folder) || fs::is_empty(folder, none)) << "neither a backup nor a partial copy";
    EXPECT_FALSE(fs::exists(launch.database().parent_path() / "Backups" / ".copies-under-way"));
    for (int round = 0; round < 10; ++round) QApplication::processEvents();
    EXPECT_TRUE(reveals.revealed.isEmpty());
    EXPECT_TRUE(launch.alerts.empty());
}

} // namespace
} // namespace tarnix
