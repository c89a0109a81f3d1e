/*
 * Builds folders of studio packages on disk and checks which of them pairingCandidates offers and
 * in what order. studio() writes a package with its discovery file and sets that file's time by
 * hand, so the order by age does not hang on how fast the test runs.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "panel/tarnix_final_cut_view_controller.h"
#include "support/logs.h"
#include "support/temp_dir.h"

namespace tarnix {
namespace {

namespace fs = std::filesystem;

// 64 characters: the tests below set this length against a token of 63, which is left out.
const std::string token(64, 'a');
// Two hours before the program started, whatever the clock says. The minutes added to it, 9 at
// most, leave the files in the past.
const fs::file_time_type tenOClock = fs::file_time_type::clock::now() - std::chrono::hours(2);

// A studio package whose server wrote its discovery file at the minute.
void studio(const fs::path& package, const std::string& url, const std::string& key, int minute) {
    fs::create_directories(package);
    std::ofstream(package / "serve.json") << nlohmann::json{{"port", 7749}, {"token", key}, {"url", url}}.dump();
    // Has to follow the write. The temporary stream was closed at the end of the statement before,
    // so no later flush changes the time again.
    fs::last_write_time(package / "serve.json", tenOClock + std::chrono::minutes(minute));
}

TEST(PairingCandidates, ListsTheServedStudiosNewestFirst) {
    testing::TempDir folder;
    studio(folder / "A.tarnixstudio", "http://127.0.0.1:7749", token, 0);
    // Five minutes newer than A, so B is expected first. Its token is 63 letters and a capital C,
    // which shows that capitals are accepted and kept.
    studio(folder / "B.tarnixstudio", "http://127.0.0.1:7750", std::string(63, 'b') + "C", 5);
    // Left out: a short token, a "g", a name in capitals, a plain file, a
    // package without a discovery file, a file that is no JSON object.
    studio(folder / "Short.tarnixstudio", "http://127.0.0.1:1", std::string(63, 'a'), 9);
    // The packages with a bad token or name get minute 9, newer than A and B, so one let in by
    // mistake would head the list.
    studio(folder / "G.tarnixstudio", "http://127.0.0.1:2", std::string(63, 'a') + "g", 9);
    studio(folder / "C.TARNIXSTUDIO", "http://127.0.0.1:3", token, 9);
    std::ofstream(folder / "D.tarnixstudio") << R"({"url":"http://127.0.0.1:4"})";
    fs::create_directories(folder / "Empty.tarnixstudio");
    fs::create_directories(folder / "List.tarnixstudio");
    // This parses as JSON but is an array, so it has no fields to read.
    std::ofstream(folder / "List.tarnixstudio" / "serve.json") << "[1,2]";

    const nlohmann::json found = TarnixFinalCutViewController::pairingCandidates(folder.path());
    EXPECT_EQ(found, nlohmann::json::parse(R"([{"token":")" + std::string(63, 'b') +
                                           R"(C","url":"http://127.0.0.1:7750"},{"token":")" + token +
                                           R"(","url":"http://127.0.0.1:7749"}])"));
    EXPECT_TRUE(testing::logged("pairing: 2 studio(s) in " + folder.path().string()));
}

TEST(PairingCandidates, FindsNothingWithoutTheFolder) {
    testing::TempDir home;
    EXPECT_EQ(TarnixFinalCutViewController::pairingCandidates(home / "Videos" / "Tarnix"), nlohmann::json::array());
}

TEST(PairingCandidates, TiesKeepTheListingsOrder) {
    testing::TempDir folder;
    studio(folder / "One.tarnixstudio", "http://127.0.0.1:1", token, 3);
    studio(folder / "Two.tarnixstudio", "http://127.0.0.1:2", token, 3);
    const auto found = TarnixFinalCutViewController::pairingCandidates(folder.path());
    ASSERT_EQ(found.size(), 2U);
    // Both files carry the same time, so the order of the listing decides.
    EXPECT_EQ(found[0]["url"], "http://127.0.0.1:1");
    EXPECT_EQ(found[1]["url"], "http://127.0.0.1:2");
}

} // namespace
} // namespace tarnix
