/*
 * Renders a DiagnosticsReport as text for reading and as JSON, and compares both with fixed
 * expectations. One filled report, sample(), feeds the text test and the JSON test, so changing a
 * value there can break either. An otherwise empty report covers the wording for missing data, and
 * percentiles is checked apart from the rendering.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "domain/base/json.h"
#include "domain/reports/diagnostics_report.h"

namespace tarnix {
namespace {

// Fills the report with values that sit on the edges of the formatting rules. Fields left alone,
// such as the counts of projects and people, show how the defaults are written.
DiagnosticsReport sample() {
    DiagnosticsReport report;
    report.made = "2026-03-07T10:00:00Z";
    report.app = "1.4 (210)";
    report.build = "release";
    report.platform = "linux";
    report.os = "Debian GNU/Linux 12";
    // Memory is divided by powers of two, so 17179869184 bytes read as 16 GB, while disk sizes use
    // powers of ten: 2500000000 bytes read as 2.5 GB. The empty last value is the free disk space,
    // written as "unknown".
    report.machine = {"Ryzen 7", "X570", 8, 17179869184, std::nullopt};
    report.install = "abc";
    report.schema = 36;
    report.footage.clips = 3;
    report.footage.videoClips = 2;
    report.footage.photoClips = 1;
    // One second short of an hour is still written in minutes and rounds to "60 min"; 3600 seconds
    // are the first to read "1.0 h".
    report.footage.seconds = 3599;
    report.footage.videoSeconds = 3600;
    report.footage.bytes = 2500000000;
    // Sizes are known for 2 of the 3 clips, which is why the text says "at least".
    report.footage.bytesClips = 2;
    // The text fills in zeros for the states a stage lacks, and leaves out the stage "other".
    report.stages = {{"visual", {{"indexed", 2}, {"failed", 1}}}, {"audio", {}}, {"other", {{"x", 1}}}};
    report.failures = {{{"visual", "audio"}, "The clip <file> can't be read.", {"-123", "EPERM"}, 2}};
    // The number of decimals is chosen before rounding: 99.96 is below 100 and gives "100.0 ms",
    // while 100 gives "100 ms". The second name is there to be cut to 24 characters, which keeps
    // the columns aligned.
    report.latency = {{"search", 4, 99.94, 99.96}, {"a_command_name_longer_than_24", 1, 100, 1234.4}};
    report.indexing = {2, 120, 2.5, std::nullopt};
    report.proxy = {2, 1};
    report.settings.packs = {"sports", "wedding"};
    // There are three answers here: false is written as "off", while a value never set is written
    // as "not asked".
    report.settings.stacksOnIndex = false;
    report.log = {"10:00:00.000 commands search 84.2ms"};
    return report;
}

TEST(DiagnosticsReportText, RendersEverySection) {
    const std::string expected = "Tarnix diagnostics\n"
                                 "Made        2026-03-07T10:00:00Z\n"
                                 "App         1.4 (210) release\n"
                                 "System      Debian GNU/Linux 12 (linux)\n"
                                 "Machine     X570, Ryzen 7, 8 cores, 16 GB memory\n"
                                 "Free disk   unknown\n"
                                 "Install     abc\n"
                                 "Schema      36\n"
                                 "\n"
                                 "Footage\n"
                                 "  3 clips: 2 video, 0 audio, 1 photo\n"
                                 "  60 min (1.0 h video, 0 min audio)\n"
                                 "  at least 2.5 GB on disk\n"
                                 "  0 projects, 0 stacks, 0 selects\n"
                                 "\n"
                                 "Stages\n"
                                 "  visual    pending 0, indexing 0, indexed 2, failed 1\n"
                                 "  audio     pending 0, indexing 0, indexed 0, failed 0\n"
                                 "\n"
                                 "Failures\n"
                                 "  2 visual+audio: The clip <file> can't be read. [-123 EPERM]\n"
                                 "\n"
                                 "Indexing (last 2 clips)\n"
                                 "  2 min of footage, 2.5x realtime per clip, lanes unknown\n"
                                 "  proxy: 1 of 2 indexed clips reviewable offline\n"
                                 "\n"
                                 "Settings\n"
                                 "  faces off, people 0\n"
                                 "  packs sports, wedding, 0 projects with their own, 0 own labels, 0 rules\n"
                                 "  speech auto, 0 projects with their own\n"
                                 "  usage off, crashes off, notice not answered\n"
                                 "  stacks after indexing off, prep notice off\n"
                                 "  microphone system default\n"
                                 "\n"
                                 "Commands, last 30 days (count, median, 90th percentile)\n"
                                 "  search                       4    99.9 ms   100.0 ms\n"
                                 "  a_command_name_longer_th     1     100 ms    1234 ms\n"
                                 "\n"
                                 "Log, last 1 lines\n"
                                 "  10:00:00.000 commands search 84.2ms\n";
    EXPECT_EQ(sample().text(), expected);
}

TEST(DiagnosticsReportText, EmptySectionsSayNone) {
    DiagnosticsReport report;
    report.machine.freeDiskBytes = 1500000000;
    const std::string text = report.text();
    EXPECT_NE(text.find("Machine     , 0 cores"), std::string::npos);
    EXPECT_NE(text.find("Free disk   1.5 GB\n"), std::string::npos);
    EXPECT_NE(text.find("\n  0.0 GB on disk\n"), std::string::npos) << "no \"at least\" when every size is known";
    EXPECT_NE(text.find("Stages\n\nFailures\n  none\n"), std::string::npos);
    EXPECT_NE(text.find("stacks after indexing not asked"), std::string::npos);
    // The text ends with the commands section, so an empty log leaves out its heading too, unlike
    // failures and commands, which say "none".
    EXPECT_TRUE(text.ends_with("90th percentile)\n  none\n"));
}

TEST(DiagnosticsReportJSON, WritesSortedSnakeCaseKeysWithoutAbsentOptionals) {
    const DiagnosticsReport report = sample();
    const std::string compact = report.json(false);
    EXPECT_EQ(compact.find('\n'), std::string::npos);
    EXPECT_NE(compact.find("\"os\":\"Debian GNU/Linux 12\""), std::string::npos);
    const auto object = parseJson(compact);
    std::vector<std::string> keys;
    for (const auto& [key, value] : object.items()) keys.push_back(key);
    // The full list of top-level keys, so adding or renaming one fails here. "v" is written though
    // sample() doesn't set it.
    EXPECT_EQ(keys, (std::vector<std::string>{"app", "build", "failures", "footage", "indexing", "install", "latency",
                                              "log", "machine", "made", "os", "platform", "proxy", "schema", "settings",
                                              "stages", "v"}));
    // An empty optional leaves its key out; it isn't written as null.
    EXPECT_FALSE(object["machine"].contains("free_disk_bytes"));
    EXPECT_FALSE(object["indexing"].contains("lanes"));
    // Comparing the dumped text tells 120 from 120.0, which would be equal as numbers.
    EXPECT_EQ(object["indexing"]["footage_seconds"].dump(), "120");
    EXPECT_EQ(object["settings"]["stacks_on_index"], false);
    EXPECT_EQ(object["stages"]["other"]["x"], 1) << "stages outside the order stay in the JSON";
    // The JSON keeps the measured value that the text rounds to 99.9.
    EXPECT_EQ(object["latency"][0]["median_ms"], 99.94);
    EXPECT_EQ(parseJson(report.json(true)), object);

    DiagnosticsReport broken;
    // JSON has no NaN, and the library would write null in its place; the report throws instead of
    // passing on a lost value.
    broken.latency = {{"search", 1, std::nan(""), 1}};
    EXPECT_THROW(broken.json(false), EncodingError);
}

TEST(DiagnosticsReportPercentiles, TakeTheNearestRankToOneDecimal) {
    EXPECT_FALSE(DiagnosticsReport::percentiles({}));
    // The values are sorted first, then the rank is rounded up: for four values the median is rank
    // 2, which is 20, and the 90th percentile is 3.6, so rank 4, which is 40. No average is taken,
    // so {2, 1} has the median 1.
    EXPECT_EQ(DiagnosticsReport::percentiles({40, 10, 30, 20}), (std::pair{20.0, 40.0}));
    // 7.25 lies exactly between two tenths and rounds up, where rounding half to even would give
    // 7.2.
    EXPECT_EQ(DiagnosticsReport::percentiles({7.25}), (std::pair{7.3, 7.3}));
    EXPECT_EQ(DiagnosticsReport::percentiles({2, 1}), (std::pair{1.0, 2.0}));
}

} // namespace
} // namespace tarnix
