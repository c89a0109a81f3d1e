/*
 * Checks how imported files are grouped into shoots, named, and matched to existing projects, and
 * when a drive may be unplugged or is asked for. Files are put in order of recording time and
 * broken into runs at long gaps; a run is then split by meaningful folder names, and neighbouring
 * parts with the same folder are joined again. Names come from a folder first, then from the
 * dates, then from a fixed word. Dates are built in UTC and the current time is passed in, so
 * results do not depend on the machine or the day the tests run.
 */
#include <gtest/gtest.h>

#include <ctime>

#include "domain/footage/drive.h"
#include "domain/footage/drives_needed.h"
#include "domain/projects/shoot_match.h"
#include "domain/projects/shoot_naming.h"
#include "domain/projects/shoots.h"
#include "support/utc_times.h"

namespace tarnix {
namespace {

using testing::utc;

// Takes ordinary year and month numbers, while std::tm counts years from 1900 and months from
// zero. timegm reads the fields as UTC, where mktime would use the time zone of the machine.
Date at(int year, int month, int day, int hour = 12, int minute = 0, int second = 0) {
    std::tm fields{};
    fields.tm_year = year - 1900;
    fields.tm_mon = month - 1;
    fields.tm_mday = day;
    fields.tm_hour = hour;
    fields.tm_min = minute;
    fields.tm_sec = second;
    return Date{static_cast<double>(timegm(&fields))};
}

// Stands for the present: date names leave out the year for 2025 and show it for others.
const Date now2025 = at(2025, 6, 1);

TEST(ShootNaming, TellsMadeUpFolderNamesFromMeaningfulOnes) {
    struct Case {
        const char* name;
        bool generic;
    };
    // Case and outer blanks do not matter, and a blank name counts as made up. Numbers are limited
    // by pattern: "Day 12" is generic but "Day 123" is not, and a date needs a two-digit month, so
    // "2023-5-14" passes as meaningful. A number after a real word, as in "Reception 2", does not
    // make it generic.
    const Case cases[] = {
        {" DCIM ", true},
        {"Dcim", true},
        {"   ", true},
        {"", true},
        {"100CANON", true},
        {"101_pana", true},
        {"A001C002_220514", true},
        {"a001", true},
        {"2023-05-14", true},
        {"20230514", true},
        {"2023", true},
        {"Day 12", true},
        {"d2", true},
        {"Camera", true},
        {"cam 12", true},
        {"camera_a", true},
        {"xcam", true},
        {"B-Camera", true},
        {"Card 2", true},
        {"untitled folder", true},
        {"Smith wedding", false},
        {"Interview", false},
        {"B-roll", false},
        {"Reception 2", false},
        {"Day 123", false},
        {"2023-5-14", false},
        {"Cardiff", true},
        {"Cardigan", false},
    };
    for (const Case& c : cases) EXPECT_EQ(ShootNaming::isGeneric(c.name), c.generic) << '"' << c.name << '"';
}

TEST(ShootNaming, NamesByTheFirstOfFourFoldersThenByDates) {
    // Generic folders are skipped in the given order, and the first meaningful one is returned as
    // it is, outer blanks included.
    EXPECT_EQ(ShootNaming::name({"DCIM", "100CANON", " Smith wedding "}, {}, now2025, utc), " Smith wedding ");
    // Smith wedding is the fifth folder and is no longer looked at, so the date decides.
    EXPECT_EQ(
        ShootNaming::name({"DCIM", "100CANON", "A cam", "Card 1", "Smith wedding"}, {at(2025, 3, 3)}, now2025, utc),
        "Mar 3");
    // With no usable folder and no date, the fixed name is what remains.
    EXPECT_EQ(ShootNaming::name({"DCIM"}, {}, now2025, utc), "Untitled");
}

TEST(ShootNaming, DateNames) {
    struct Case {
        const char* label;
        std::vector<Date> dates;
        const char* expected;
    };
    // Dates may come unsorted: 5 and 3 March still read from 3 to 5. The year is written once when
    // it is not the current one, and on both sides when the span crosses a new year. The last case
    // is one hour long but touches two calendar days.
    const Case cases[] = {
        {"one day this year", {at(2025, 3, 3)}, "Mar 3"},
        {"one day another year", {at(2024, 3, 3)}, "Mar 3 2024"},
        {"one month", {at(2025, 3, 5), at(2025, 3, 3)}, "Mar 3\u20135"},
        {"one month another year", {at(2024, 3, 3), at(2024, 3, 5)}, "Mar 3\u20135 2024"},
        {"two months", {at(2025, 3, 30), at(2025, 4, 2)}, "Mar 30\u2013Apr 2"},
        {"two years", {at(2024, 12, 28), at(2025, 1, 2)}, "Dec 28 2024\u2013Jan 2 2025"},
        {"days split at midnight", {at(2025, 3, 3, 23, 30), at(2025, 3, 4, 0, 30)}, "Mar 3\u20134"},
    };
    for (const Case& c : cases) EXPECT_EQ(ShootNaming::dateName(c.dates, now2025, utc), c.expected) << c.label;
    // Having no dates is reported as no name, which lets the caller choose its own fallback.
    EXPECT_FALSE(ShootNaming::dateName({}, now2025, utc));
    // Days are the calendar's: 23:30 UTC is already the next day in Tokyo.
    EXPECT_EQ(ShootNaming::dateName({at(2025, 3, 3, 23, 30)}, now2025, UserCalendar{"en_US", "Asia/Tokyo"}), "Mar 4");
}

// All files share one path and weigh one byte unless told otherwise; grouping is tested through
// folders and times.
ShootFile file(std::vector<std::string> folders, std::optional<Date> recorded, std::int64_t bytes = 1) {
    return ShootFile{"/x", std::move(folders), recorded, bytes};
}

std::vector<std::string> names(const std::vector<ProposedShoot>& shoots) {
    std::vector<std::string> named;
    for (const ProposedShoot& shoot : shoots) named.push_back(shoot.name);
    return named;
}

TEST(Shoots, RunsBreakAfterEighteenHours) {
    const Date start = at(2025, 3, 3, 0);
    // A pause of exactly the gap keeps the run together; one second more, below, breaks it.
    const std::vector<ShootFile> within{file({}, start), file({}, Date{start.secondsSince1970 + Shoots::gap})};
    EXPECT_EQ(Shoots::propose(within, now2025, utc).size(), 1u);
    const std::vector<ShootFile> apart{file({}, start), file({}, Date{start.secondsSince1970 + Shoots::gap + 1})};
    const std::vector<ProposedShoot> shoots = Shoots::propose(apart, now2025, utc);
    ASSERT_EQ(shoots.size(), 2u);
    // The second run starts at 18:00:01 on the same day, so both get the same name. Equal date
    // names do not join runs, unlike equal folders.
    EXPECT_EQ(names(shoots), (std::vector<std::string>{"Mar 3", "Mar 3"}));
}

TEST(Shoots, FoldersSplitARunAndKeylessFilesJoinTheNearestRecording) {
    const std::vector<ShootFile> files{
        file({"Ceremony"}, at(2025, 5, 3, 10)),
        file({"Ceremony"}, at(2025, 5, 3, 11)),
        file({"Ceremony"}, at(2025, 5, 3, 12)),
        file({"Reception"}, at(2025, 5, 3, 18)),
        file({"Reception"}, at(2025, 5, 3, 19)),
        file({"Reception"}, at(2025, 5, 3, 20)),
        file({"DCIM"}, at(2025, 5, 3, 17)),
        // Halfway between 12:00 and 18:00: the bucket met first wins.
        file({}, at(2025, 5, 3, 15)),
    };
    // DCIM is generic, so the 17:00 file has no folder to go by and joins the 18:00 recording, one
    // hour away, rather than the one at 12:00.
    const std::vector<ProposedShoot> shoots = Shoots::propose(files, now2025, utc);
    ASSERT_EQ(shoots.size(), 2u);
    EXPECT_EQ(names(shoots), (std::vector<std::string>{"Ceremony", "Reception"}));
    EXPECT_EQ(shoots[0].files, (std::vector<std::size_t>{0, 1, 2, 7}));
    // Indexes point into the input but are listed by recording time, so file 6 from 17:00 comes
    // before 3.
    EXPECT_EQ(shoots[1].files, (std::vector<std::size_t>{6, 3, 4, 5}));
}

TEST(Shoots, MajorityNamesAndJoinsRuns) {
    // Three of five in Ceremony: one part, named after it.
    const std::vector<ShootFile> mostly{file({"Ceremony"}, at(2025, 3, 3, 10)), file({}, at(2025, 3, 3, 11)),
                                        file({"Ceremony"}, at(2025, 3, 3, 12)), file({}, at(2025, 3, 3, 13)),
                                        file({"Ceremony"}, at(2025, 3, 3, 14))};
    // The two files without a folder are absorbed, since their nearest recordings belong to
    // Ceremony.
    EXPECT_EQ(names(Shoots::propose(mostly, now2025, utc)), std::vector<std::string>{"Ceremony"});
    // Two of four is no majority: named by the dates.
    const std::vector<ShootFile> half{file({"A"}, at(2025, 3, 3)), file({"A"}, at(2025, 3, 4, 1)),
                                      file({}, at(2025, 3, 4, 2)), file({}, at(2025, 3, 4, 19))};
    // The pauses are 13, 1 and 17 hours, all under the limit, so this is a single run even though
    // it covers two days.
    EXPECT_EQ(names(Shoots::propose(half, now2025, utc)), std::vector<std::string>{"Mar 3\u20134"});
    // A week apart under the same folder: one shoot spanning both runs.
    const std::vector<ShootFile> weeks{file({"Smith wedding"}, at(2025, 3, 10), 5),
                                       file({"Smith wedding"}, at(2025, 3, 3), 7)};
    const std::vector<ProposedShoot> joined = Shoots::propose(weeks, now2025, utc);
    ASSERT_EQ(joined.size(), 1u);
    // The later recording was given first; start, end and file order follow time, and the bytes of
    // both runs add up to 5 + 7 = 12.
    EXPECT_EQ(joined[0].files, (std::vector<std::size_t>{1, 0}));
    EXPECT_EQ(joined[0].start, at(2025, 3, 3));
    EXPECT_EQ(joined[0].end, at(2025, 3, 10));
    EXPECT_EQ(joined[0].bytes, 12);
    // The first run's last part is Reception: the next week's Ceremony stays apart.
    const std::vector<ShootFile> split{file({"Ceremony"}, at(2025, 3, 3, 10)), file({"Reception"}, at(2025, 3, 3, 18)),
                                       file({"Ceremony"}, at(2025, 3, 10))};
    // Joining looks at neighbouring parts alone. Reception stands between the two Ceremony parts,
    // so the same name appears twice.
    EXPECT_EQ(names(Shoots::propose(split, now2025, utc)),
              (std::vector<std::string>{"Ceremony", "Reception", "Ceremony"}));
}

TEST(Shoots, UndatedFilesComeLastByFolder) {
    EXPECT_TRUE(Shoots::propose({}, now2025, utc).empty());
    const std::vector<ShootFile> files{file({"Interview"}, std::nullopt), file({"DCIM", "100CANON"}, std::nullopt),
                                       file({"B-roll"}, std::nullopt), file({}, at(2025, 3, 3)),
                                       file({}, std::nullopt)};
    const std::vector<ProposedShoot> shoots = Shoots::propose(files, now2025, utc);
    // Dated shoots lead. Undated files follow by folder, with those lacking a meaningful one first
    // and the others by name, so B-roll precedes Interview despite the input order.
    EXPECT_EQ(names(shoots), (std::vector<std::string>{"Mar 3", "Untitled", "B-roll", "Interview"}));
    // A generic folder and no folder at all count the same, so files 1 and 4 share one group.
    EXPECT_EQ(shoots[1].files, (std::vector<std::size_t>{1, 4}));
    EXPECT_FALSE(shoots[1].start);
    EXPECT_FALSE(shoots[1].end);
}

TEST(ShootMatch, CountsDatesInsideTheWidenedSpans) {
    const ShootSpan march3 = ShootSpan::between(at(2025, 3, 3, 10), at(2025, 3, 3, 18));
    const std::unordered_map<ProjectID, ShootSpan> one{{ProjectID(1), march3}};
    // The span ends at 18:00 and is widened by 12 hours, so 06:00 the next morning is the last
    // second that matches; the line below is one second too late.
    EXPECT_EQ(ShootMatch::match({at(2025, 3, 4, 6)}, one), ProjectID(1));
    EXPECT_FALSE(ShootMatch::match({at(2025, 3, 4, 6, 0, 1)}, one));
    const Date in = at(2025, 3, 3, 12), out = at(2025, 4, 1);
    // More than half of the dates must lie inside: one of three fails, two of three match, and two
    // of four fail. No dates or no projects give no match.
    EXPECT_FALSE(ShootMatch::match({in, out, out}, one));
    EXPECT_EQ(ShootMatch::match({in, in, out}, one), ProjectID(1));
    EXPECT_FALSE(ShootMatch::match({in, in, out, out}, one));
    EXPECT_FALSE(ShootMatch::match({}, one));
    EXPECT_FALSE(ShootMatch::match({in}, {}));

    const std::unordered_map<ProjectID, ShootSpan> two{
        {ProjectID(1), march3}, {ProjectID(2), ShootSpan::between(at(2025, 3, 3, 9), at(2025, 3, 3, 20))}};
    // Both spans contain both dates, so the counts tie. The winner has to come from the spans
    // themselves, because an unordered map has no dependable order.
    EXPECT_EQ(ShootMatch::match({in, in}, two), ProjectID(2));
}

// Three conditions must hold together: the drive is not the startup disk, it holds clips, and none
// of them is unready. An empty card is therefore not announced as ready.
TEST(Drive, ReadyToUnplugOnlyWithFootageThatNoLongerNeedsIt) {
    Drive startup;
    startup.mount = "/";
    startup.clips = 5;
    EXPECT_TRUE(startup.isStartupDisk());
    EXPECT_FALSE(startup.readyToUnplug());
    Drive card;
    card.mount = "/media/u/Card";
    EXPECT_FALSE(card.readyToUnplug());
    card.clips = 5;
    EXPECT_TRUE(card.readyToUnplug());
    card.unready = 1;
    EXPECT_FALSE(card.readyToUnplug());
}

TEST(DrivesNeeded, Sentences) {
    Clip offline;
    offline.filename = "C0042.MP4";
    struct Case {
        std::vector<std::string> drives;
        std::vector<Clip> clips;
        const char* expected;
    };
    // Named drives take precedence and the clips are then ignored. Without drive names, a single
    // clip is mentioned by its file name; any other number, zero included, gives the counting
    // sentence.
    const Case cases[] = {
        {{"Card A"}, {}, "Export needs Card A."},
        {{"Card A", "Card B"}, {}, "Export needs Card A and Card B."},
        {{"Card A", "Card B", "Card C"}, {offline}, "Export needs Card A, Card B and Card C."},
        {{}, {offline}, "Connect the drive C0042.MP4 is on to export it."},
        {{}, {offline, offline, offline}, "Connect the drive to export. 3 clips are offline."},
        {{}, {}, "Connect the drive to export. 0 clips are offline."},
    };
    // Compares the characters of the C string, since EXPECT_EQ would compare pointers. The
    // temporary lives until the end of this statement, long enough for its text to be read.
    for (const Case& c : cases) EXPECT_STREQ(DrivesNeeded(c.drives, c.clips).what(), c.expected);
}

} // namespace
} // namespace tarnix
