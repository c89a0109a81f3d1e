/*
 * Checks how an index groups shots into chapters, both with and without chapter definitions. A
 * test describes its footage as a few clip specs, inputsOf turns these into index entries of one
 * project, and SearchIndex::build or fold works the chapters out. chaptersOf and keysOf then
 * reduce the index to plain lists that compare in one step: the chapters in order, and the chapter
 * key of each shot. Times are offsets from the start of May 3, 2024 in UTC, the calendar given to
 * the index. Two tests at the sides call the calendar and label functions directly.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/search/chapter_derivation.h"
#include "core/search/search_index.h"
#include "support/utc_times.h"

namespace tarnix {
namespace {

using testing::day;
using testing::hour;
using testing::may3;
using testing::utc;

// Filled by position in the tests, so a new field belongs at the end: {1, may3, 60, "", "", 2}
// reads its last number as the shot count.
struct ClipSpec {
    std::int64_t id;
    std::optional<double> recorded; // seconds since 1970
    double duration = 60;
    std::string setting = "";
    std::string path = "";
    std::int64_t shots = 1;
    MediaKind kind = MediaKind::video;
};

// One entry per shot, shots of equal length filling the clip.
IndexInputs inputsOf(const std::vector<ClipSpec>& clips, std::vector<ChapterDefinition> definitions = {}) {
    // The ids are numbered here rather than by a store, and every clip goes to project 1, the one
    // chaptersOf looks up.
    IndexInputs inputs;
    inputs.calendar = utc;
    // Without definitions the project gets no entry in the map at all, instead of an empty list.
    if (!definitions.empty()) inputs.chapterDefinitions[ProjectID{1}] = std::move(definitions);
    // Runs on across clips, so that shot ids stay unique: two clips of two shots each get 1, 2 and
    // 3, 4.
    std::int64_t shotID = 0;
    for (const ClipSpec& spec : clips) {
        for (std::int64_t s = 0; s < spec.shots; ++s) {
            IndexEntry entry;
            entry.clip.id = ClipID{spec.id};
            entry.clip.projectID = ProjectID{1};
            entry.clip.kind = spec.kind;
            entry.clip.duration = spec.duration;
            entry.clip.path = spec.path.empty() ? "/footage/clip" + std::to_string(spec.id) + ".mov" : spec.path;
            // A path without a slash is kept whole, because npos + 1 wraps round to 0.
            entry.clip.filename = entry.clip.path.substr(entry.clip.path.rfind('/') + 1);
            if (spec.recorded) entry.clip.recordedAt = Date{*spec.recorded};
            // A clip of 60 s with two shots gives ranges 0 to 30 and 30 to 60. With no shots the
            // loop body is never entered, so nothing is divided by zero and the clip leaves no
            // entry.
            const double length = spec.duration / static_cast<double>(spec.shots);
            entry.shot.id = ShotID{++shotID};
            entry.shot.clipID = entry.clip.id;
            entry.shot.range = {static_cast<double>(s) * length, static_cast<double>(s + 1) * length};
            // Chapters are tested here without any picture content, so each shot has a zero vector
            // of the index's length.
            entry.embedding.assign(SearchIndex::dim, 0.0f);
            if (!spec.setting.empty()) entry.text["setting"] = spec.setting;
            inputs.entries.push_back(std::move(entry));
        }
    }
    return inputs;
}

// Leaves out a chapter's start and end, which the tests that care about them check separately. The
// defaulted comparison lets EXPECT_EQ take whole lists.
struct Named {
    std::string key;
    std::string name;
    std::int64_t shots;
    bool operator==(const Named&) const = default;
};

// Keeps the index's order, so a chapter in the wrong place fails the comparison too. A project
// without chapters gives an empty list.
std::vector<Named> chaptersOf(const SearchIndex& index) {
    std::vector<Named> named;
    const auto found = index.chapters().find(ProjectID{1});
    if (found == index.chapters().end()) return named;
    for (const Chapter& chapter : found->second) named.push_back({chapter.key, chapter.name, chapter.shots});
    return named;
}

// One key per shot in the order the entries were given, which lets a test pick out a clip by its
// position. A shot in no chapter holds nullopt.
std::vector<std::optional<std::string>> keysOf(const SearchIndex& index) {
    std::vector<std::optional<std::string>> keys;
    for (const AttributeValues& values : index.allValues()) keys.push_back(values.chapter);
    return keys;
}

TEST(SearchChaptersTest, FootageWithoutDefinitionsIsNamedBySettingOrTimeOfDay) {
    struct Case {
        std::string name;
        std::vector<ClipSpec> clips;
        std::vector<Named> chapters;
    };
    // Shares are measured in seconds, not clips: 61 of 121 s is over half and names the run, while
    // 59 of 119 s is not and leaves the time of day. Runs that end up with the same name merge, as
    // the two mornings do, and the date enters a name only when there is more than one day. In the
    // last case the first clip ends at 60 s and the next starts at 661 s, a gap of 601 s.
    const std::vector<Case> cases{
        {"two morning runs of one day are one chapter",
         {{1, may3 + 9 * hour}, {2, may3 + 11 * hour}},
         {{"morning", "Morning", 2}}},
        {"two days keep their mornings apart",
         {{1, may3 + 9 * hour}, {2, may3 + day + 15 * hour}},
         {{"2024-05-03-morning", "May 3 Morning", 1}, {"2024-05-04-afternoon", "May 4 Afternoon", 1}}},
        {"a setting holding exactly half names the run",
         {{1, may3 + 9 * hour, 60, "beach"}, {2, may3 + 9 * hour + 60, 60, "street"}},
         {{"beach", "Beach", 2}}},
        {"a setting of two words becomes a key with a hyphen",
         {{1, may3 + 20 * hour, 61, "living room"}, {2, may3 + 20 * hour + 61, 60}},
         {{"living-room", "Living room", 2}}},
        {"just under half leaves the time of day",
         {{1, may3 + 20 * hour, 59, "beach"}, {2, may3 + 20 * hour + 59, 60}},
         {{"evening", "Evening", 2}}},
        {"of two equal settings the first in text order",
         {{1, may3 + 2 * hour, 60, "park"}, {2, may3 + 2 * hour + 60, 60, "lake"}},
         {{"lake", "Lake", 2}}},
        // The later of the two midpoints, 11:59:30 and 12:00:30, names it.
        {"the middle clip's hour names a run",
         {{1, may3 + 12 * hour - 50, 40}, {2, may3 + 12 * hour, 60}},
         {{"afternoon", "Afternoon", 2}}},
        {"601 s after the latest end a new run starts",
         {{1, may3 + 11 * hour, 60, "beach"}, {2, may3 + 11 * hour + 661, 60, "lake"}},
         {{"beach", "Beach", 1}, {"lake", "Lake", 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(chaptersOf(SearchIndex::build(inputsOf(c.clips))), c.chapters);
    }
}

TEST(SearchChaptersTest, TwoDaysGiveDayKeysToEveryShot) {
    // The second clip starts at midnight, so its middle, 00:00:30, counts as night of May 4 and
    // not of the day before.
    const SearchIndex index = SearchIndex::build(inputsOf({{1, may3 + 9 * hour, 60, "", "", 2}, {2, may3 + day}}));
    EXPECT_EQ(keysOf(index), (std::vector<std::optional<std::string>>{"2024-05-03-morning", "2024-05-03-morning",
                                                                      "2024-05-04-night"}));
    // Two shots of 30 s make up this chapter, so it ends with the second one, at 9:01.
    const Chapter& first = index.chapters().at(ProjectID{1}).front();
    EXPECT_EQ(first.start, Date{may3 + 9 * hour});
    EXPECT_EQ(first.end, Date{may3 + 9 * hour + 60});
}

TEST(SearchChaptersTest, ManyDaysWithoutDefinitionsGoByMonth) {
    // Fifteen clips two days apart run from May 3 to May 31, all in one month, with two shots
    // each.
    std::vector<ClipSpec> clips;
    for (std::int64_t d = 0; d < 15; ++d)
        clips.push_back({d + 1, may3 + static_cast<double>(d) * 2 * day, 100, "", "", 2});
    const SearchIndex index = SearchIndex::build(inputsOf(clips));
    const std::vector<Chapter>& chapters = index.chapters().at(ProjectID{1});
    // Stops the test here on a wrong count, since the lines below index into the list.
    ASSERT_EQ(chapters.size(), 1u);
    EXPECT_EQ(chapters[0].key, "2024-05");
    EXPECT_EQ(chapters[0].name, "May 2024");
    EXPECT_EQ(chapters[0].shots, 30);
    // The span of the shots, not of their clips' days.
    EXPECT_EQ(chapters[0].start, Date{may3});
    EXPECT_EQ(chapters[0].end, Date{may3 + 28 * day + 100});
}

// Calendars of other zones and locales taken in turn on one thread: each
// answer is its own calendar's, whatever was asked before.
TEST(SearchChaptersTest, MonthsAndDaysOfCalendarsTakenInTurn) {
    // At this moment it is already June 1 in both other zones: 08:00 in Auckland, 12 hours ahead,
    // and 03:00 in Bangkok, 7 hours ahead.
    const UserCalendar auckland{"fr_FR", "Pacific/Auckland"};
    const UserCalendar buddhist{"th_TH@calendar=buddhist", "Asia/Bangkok"};
    const Date lateMay{may3 + 28 * day + 20 * hour}; // 2024-05-31 20:00 UTC
    using Month = std::pair<std::string, std::string>;
    // The second round asks the UTC calendar again right after the others, which would show
    // anything left over from them.
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(monthKey(lateMay, utc), Month("2024-05", "May 2024"));
        EXPECT_EQ(monthKey(lateMay, auckland), Month("2024-06", "juin 2024"));
        // The Buddhist year is 543 ahead, 2024 + 543 = 2567. Only the key is compared, not the
        // Thai name.
        EXPECT_EQ(monthKey(lateMay, buddhist).first, "2567-06");
        EXPECT_EQ(auckland.fields(lateMay).day, 1);
        EXPECT_EQ(utc.fields(lateMay).day, 31);
        // Midnight of June 1 in Auckland is noon of May 31 in UTC.
        EXPECT_EQ(auckland.startOfDay(lateMay), Date{may3 + 28 * day + 12 * hour});
        // Day 32 of May rolls over to June 1 instead of failing.
        EXPECT_EQ(utc.startOfDay(2024, 5, 32), Date{may3 + 29 * day});
    }
}

TEST(SearchChaptersTest, DefinitionsChooseTheChaptersInTheirOrder) {
    const std::vector<ChapterDefinition> definitions{
        {"prep", "Getting ready", {"setting:bedroom"}},
        {"ceremony", "Ceremony", {"setting:church"}},
        {"party", "Party", {"setting:hall"}},
    };
    // Runs of two days: a definition met on both days is one chapter.
    const SearchIndex index = SearchIndex::build(inputsOf(
        {
            {1, may3 + 9 * hour, 60, "bedroom"},
            {2, may3 + 12 * hour, 60, "church"},
            {3, may3 + day + 10 * hour, 60, "church"},
            {4, may3 + day + 18 * hour, 60, "hall"},
            // Undated: C9 before C10, and what comes before the first clip a
            // definition recognises takes its chapter.
            {5, std::nullopt, 60, "", "/cards/A/C10.mov"},
            {6, std::nullopt, 60, "hall", "/cards/A/C9.mov"},
            {7, std::nullopt, 60, "", "/cards/A/C8.mov"},
        },
        definitions));
    // Party has four shots: clip 4 and all three undated ones. C9 is recognised by its hall, C8
    // before it takes the same chapter, and C10 after it carries it on.
    EXPECT_EQ(chaptersOf(index),
              (std::vector<Named>{{"prep", "Getting ready", 1}, {"ceremony", "Ceremony", 2}, {"party", "Party", 4}}));
    // The span reaches from the church clip of the first day to the end of the one on the second.
    const Chapter& ceremony = index.chapters().at(ProjectID{1})[1];
    EXPECT_EQ(ceremony.start, Date{may3 + 12 * hour});
    EXPECT_EQ(ceremony.end, Date{may3 + day + 10 * hour + 60});
    // The last entry is C8, which has no setting of its own.
    EXPECT_EQ(keysOf(index).back(), "party");
}

TEST(SearchChaptersTest, SignsThatMatchNothing) {
    const std::vector<ChapterDefinition> definitions{{"first", "First", {"setting:moon"}},
                                                     {"second", "Second", {"setting:mars"}}};
    const SearchIndex index = SearchIndex::build(
        inputsOf({{1, may3 + 9 * hour}, {2, may3 + 15 * hour}, {3, std::nullopt, 60, "", "/a/B001.mov"}}, definitions));
    // Dated runs all take the first definition; undated clips none at all.
    EXPECT_EQ(chaptersOf(index), (std::vector<Named>{{"first", "First", 2}}));
    // The undated shot still has its place in the list of values, only without a chapter.
    EXPECT_EQ(keysOf(index).back(), std::nullopt);
}

TEST(SearchChaptersTest, UndatedChaptersFallInByDefinitionOrStandLast) {
    const std::vector<ChapterDefinition> definitions{
        {"a", "A", {"setting:one"}}, {"b", "B", {"setting:two"}}, {"c", "C", {"setting:three"}}};
    const SearchIndex withDefinitions = SearchIndex::build(inputsOf(
        {{1, may3 + 9 * hour, 60, "one"}, {2, may3 + 15 * hour, 60, "three"}, {3, std::nullopt, 60, "two", "/x/1.mov"}},
        definitions));
    // B holds only an undated clip, yet stands between the dated A and C, because the order of the
    // definitions decides.
    EXPECT_EQ(chaptersOf(withDefinitions), (std::vector<Named>{{"a", "A", 1}, {"b", "B", 1}, {"c", "C", 1}}));

    const SearchIndex without =
        SearchIndex::build(inputsOf({{1, std::nullopt, 60, "garden", "/x/1.mov"},
                                     {2, may3 + 9 * hour},
                                     {3, std::nullopt, 60, "", "/x/2.mov", 1, MediaKind::photo}}));
    // With no definitions to order by, the undated garden comes after the dated morning, although
    // its clip was given first.
    EXPECT_EQ(chaptersOf(without), (std::vector<Named>{{"morning", "Morning", 1}, {"garden", "Garden", 1}}));
    // The undated photo has no setting and joins no chapter, not even that of the clip in its
    // folder.
    EXPECT_EQ(keysOf(without)[2], std::nullopt);
}

TEST(SearchChaptersTest, AFoldWorksChaptersOutAgain) {
    SearchIndex index = SearchIndex::build(inputsOf({{1, may3 + 9 * hour}}));
    // Built with both clips and then cut down to the second, so that its shot gets id 2. Built
    // alone it would get id 1, which the index already holds.
    IndexInputs update = inputsOf({{1, may3 + 9 * hour}, {2, may3 + day + 9 * hour}});
    update.entries.erase(update.entries.begin());
    ASSERT_TRUE(index.fold(std::move(update), {ClipID{2}}));
    // Clip 1 was not in the update, yet its chapter changes from plain "morning" to a dated one,
    // because the footage now covers two days.
    EXPECT_EQ(chaptersOf(index), (std::vector<Named>{{"2024-05-03-morning", "May 3 Morning", 1},
                                                     {"2024-05-04-morning", "May 4 Morning", 1}}));
    EXPECT_TRUE(chaptersOf(SearchIndex::build({})).empty());
}

TEST(SearchChaptersTest, DayLabels) {
    // A month outside 1 to 12 is pulled to the nearest one, 00 to January and 13 to December. Text
    // that is not a full date comes back unchanged.
    const std::vector<std::pair<std::string, std::string>> cases{
        {"2024-05-03", "May 3"}, {"2024-12-25", "Dec 25"}, {"2024-00-07", "Jan 7"}, {"2024-13-07", "Dec 7"}, {"", ""},
        {"2024-05", "2024-05"},  {"morning", "morning"}};
    for (const auto& [key, label] : cases) EXPECT_EQ(dayLabel(key), label) << key;
}

} // namespace
} // namespace tarnix
