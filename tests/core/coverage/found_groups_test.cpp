/*
 * Checks how shots are gathered into look-alike groups and how those groups become moments with
 * names and keys. The grouping tests build a search index from entries made in memory and call
 * groupShots on it directly, so group members are positions in that index, not shot ids. The
 * studio tests go through loadFoundGroups with a real store, where labels, moment rows and the
 * index generation also have a say. The test data rests on two looks at right angles, six shots
 * each, with small offsets that make the most typical shot predictable.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/coverage/found_groups.h"
#include "core/coverage/shot_grouping.h"
#include "core/search/search_index.h"
#include "core/search/search_state.h"
#include "store/labels.h"
#include "store/moments.h"
#include "store/shot_text.h"
#include "store/usage.h"
#include "support/search_entries.h"
#include "support/search_studio.h"

namespace tarnix {
namespace {

using testing::atAngle;
using testing::indexOf;
using testing::shotEntry;

// Shot n of a look: a vector a little off the look's angle, away from the
// clip's ends, labelled with the look's subject.
IndexEntry lookShot(std::int64_t shot, double angle, const std::string& subject) {
    // Clip and shot get the same number, so each shot has a clip of its own and a test can alter
    // one clip without touching another shot. The offset runs from 0 to 0.04: shot 5 lies exactly
    // on the angle, shot 7 lies 0.02 off it.
    IndexEntry entry = shotEntry(shot, shot, {10, 12}, atAngle(angle + 0.01 * static_cast<double>(shot % 5)));
    if (!subject.empty()) entry.text["subject"] = subject;
    return entry;
}

// Six shots of a dress and six of a cake, at right angles to each other.
std::vector<IndexEntry> twoLooks(const std::string& second = "cake") {
    // Shots count from 1 and positions from 0, so shot n sits at position n - 1: the first look
    // holds positions 0 to 5, the second 6 to 11.
    std::vector<IndexEntry> entries;
    for (std::int64_t shot = 1; shot <= 6; ++shot) entries.push_back(lookShot(shot, 0, "dress"));
    for (std::int64_t shot = 7; shot <= 12; ++shot) entries.push_back(lookShot(shot, M_PI / 2, second));
    return entries;
}

std::set<std::size_t> membersOf(const std::vector<FoundGroup>& groups) {
    std::set<std::size_t> members;
    for (const FoundGroup& group : groups) members.insert(group.members.begin(), group.members.end());
    return members;
}

TEST(ShotGroupingTest, SeedsAndSmallestGroupFollowTheNumberOfShots) {
    struct Case {
        std::size_t eligible;
        std::size_t seeds;
        std::size_t smallest;
    };
    // The seeds fit the whole part of the square root of half the count, held between 3 and 48: 32
    // gives 4, while 5000 would give 50 and is held at 48. The smallest group fits the whole part
    // of the count over 120, but at least 3: 480 gives 4 and 5000 gives 41.
    for (const Case& c : std::vector<Case>{
             {6, 3, 3}, {30, 3, 3}, {32, 4, 3}, {359, 13, 3}, {360, 13, 3}, {480, 15, 4}, {5000, 48, 41}}) {
        const GroupSizes sizes = groupSizes(c.eligible);
        EXPECT_EQ(sizes.seeds, c.seeds) << c.eligible;
        EXPECT_EQ(sizes.smallest, c.smallest) << c.eligible;
    }
}

TEST(ShotGroupingTest, TwoLooksBecomeTwoNamedGroupsMostTypicalFirst) {
    const SearchIndex index = indexOf(twoLooks());
    const std::vector<FoundGroup> groups = groupShots(ProjectID{1}, {}, index);
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(groups[0].words, std::vector<std::string>{"dress"});
    EXPECT_EQ(groups[1].words, std::vector<std::string>{"cake"});
    for (const FoundGroup& group : groups) EXPECT_EQ(group.members.size(), 6u);
    // The shot nearest each look's mean angle goes first: shot 2 of the
    // dress, shots 7 and 12 of the cake (the earlier one on the tie).
    EXPECT_EQ(groups[0].members.front(), 1u);
    // The cake offsets are 0.02, 0.03, 0.04, 0, 0.01 and 0.02, with a mean of 0.02, so positions 6
    // and 11 tie.
    EXPECT_EQ(groups[1].members.front(), 6u);
}

TEST(ShotGroupingTest, UnusableShotsJoinNoGroup) {
    std::vector<IndexEntry> entries = twoLooks();
    // The four extra shots, at positions 12 to 15, have the look and the label of the dress. Each
    // would join that group but for the one field changed below.
    for (std::int64_t shot = 13; shot <= 16; ++shot) entries.push_back(lookShot(shot, 0, "dress"));
    entries[12].clip.kind = MediaKind::audio;
    entries[13].shot.rejected = true;
    entries[14].clip.excluded = true;
    entries[15].clip.projectID = ProjectID{2};
    const std::set<std::size_t> members = membersOf(groupShots(ProjectID{1}, {}, indexOf(entries)));
    EXPECT_EQ(members.size(), 12u);
    for (std::size_t unusable : {12, 13, 14, 15}) EXPECT_FALSE(members.contains(unusable)) << unusable;
}

TEST(ShotGroupingTest, FiveUsableShotsGiveNoGroups) {
    std::vector<IndexEntry> entries = twoLooks();
    // Positions 0 to 4 stay usable. Five alike shots would fill a smallest group of 3, so the
    // empty result comes from the total being too low, not from the size of a group.
    for (std::size_t i = 5; i < entries.size(); ++i) entries[i].shot.rejected = true;
    EXPECT_TRUE(groupShots(ProjectID{1}, {}, indexOf(entries)).empty());
}

TEST(ShotGroupingTest, CardsJoinGroupsOnlyWhenAllowed) {
    std::vector<IndexEntry> entries = twoLooks();
    // Assigning the text replaces the whole map, so this shot also loses its "dress" label. Once
    // cards are allowed it can join only by its vector.
    entries[4].text = {{"text", "SCENE TWELVE TAKE THREE ROLL"}};
    entries[4].numeric = {{"faces", 0}, {"luma", 0.02}};
    const SearchIndex index = indexOf(entries);
    // Both asserts guard the setup: if position 4 did not pass for a card, or its neighbour did,
    // the checks below would prove nothing about the option.
    ASSERT_TRUE(looksLikeCard(index, 4));
    ASSERT_FALSE(looksLikeCard(index, 5));
    EXPECT_FALSE(membersOf(groupShots(ProjectID{1}, {}, index)).contains(4));
    GroupOptions withCards;
    withCards.noCards = false;
    EXPECT_TRUE(membersOf(groupShots(ProjectID{1}, withCards, index)).contains(4));
}

TEST(ShotGroupingTest, PlainWordsNameNoGroupAndNestedAlikeGroupsMerge) {
    GroupOptions options;
    options.plain = {"cake"};
    // The cake shots have no other word to go by: their group goes.
    const std::vector<FoundGroup> groups = groupShots(ProjectID{1}, options, indexOf(twoLooks()));
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_EQ(groups[0].words, std::vector<std::string>{"dress"});

    // Equal words merge however far apart the shots look.
    const std::vector<FoundGroup> merged = groupShots(ProjectID{1}, {}, indexOf(twoLooks("dress")));
    ASSERT_EQ(merged.size(), 1u);
    EXPECT_EQ(merged[0].members.size(), 12u);
    GroupOptions apart;
    // With no mergeAlike value, equal words no longer join groups, so the two looks stay apart
    // although both are labelled "dress".
    apart.mergeAlike.reset();
    EXPECT_EQ(groupShots(ProjectID{1}, apart, indexOf(twoLooks("dress"))).size(), 2u);
}

// Two looks of people talking, nothing labelled in the picture: one ends
// each shot on a moment of quiet, the other on music. Speech names nothing,
// so each group is named by the other sound all its shots share, the quiet
// one too, and neither loses its row.
TEST(ShotGroupingTest, AGroupIsNamedByTheSoundItsShotsShareWhateverElseIsHeard) {
    IndexInputs inputs;
    inputs.entries = twoLooks("");
    for (IndexEntry& entry : inputs.entries) {
        // The empty second subject leaves only the last six shots without a label; the first six
        // still carry "dress" until this clears it.
        entry.text.clear();
        const ClipID clip = entry.clip.id;
        // The shots run from 10 to 12, so each one holds all of both events: speech up to 11.5 and
        // the other sound from 11.25. Clip ids equal shot numbers, so ids up to 6 are the first
        // look.
        inputs.soundEvents.push_back({clip, {10, 11.5}, "speech", 0.9});
        inputs.soundEvents.push_back({clip, {11.25, 12}, clip.raw <= 6 ? "silence" : "music", 0.9});
    }
    const SearchIndex index = SearchIndex::build(std::move(inputs));
    // Makes sure the quiet sound reached the index beside speech, so that a wrong name further
    // down points at the naming and not at the setup.
    ASSERT_EQ(valueNames("sound", index.values(0)), (std::vector<std::string>{"silence", "speech"}));
    const std::vector<FoundGroup> groups = groupShots(ProjectID{1}, {}, index);
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(groups[0].words, std::vector<std::string>{"silence"});
    // Members are ordered by how typical they are, so they are compared as a set.
    EXPECT_EQ(std::set<std::size_t>(groups[0].members.begin(), groups[0].members.end()),
              (std::set<std::size_t>{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(groups[1].words, std::vector<std::string>{"music"});
}

TEST(ShotGroupingTest, CentreFrameMatchWithoutCentreFramesIsMinusOne) {
    const SearchIndex index = indexOf(twoLooks());
    // The vector asked for nearly equals entry 0's own vector, so -1 shows that the shot's vector
    // is not used in place of a centre frame.
    EXPECT_EQ(centreFrameMatch(index, 0, atAngle(0)), -1.0f);
}

TEST(FoundGroupsTest, NumbersOfKeys) {
    // All that follows the prefix has to be a number: "12a" gives nothing rather than 12. A minus
    // sign is accepted, and another pack's prefix is not.
    const std::map<std::string, std::optional<std::int64_t>> cases{
        {"found/12", 12}, {"found/", std::nullopt}, {"found/x", std::nullopt}, {"found/12a", std::nullopt},
        {"found/-3", -3}, {"own/12", std::nullopt}};
    for (const auto& [key, number] : cases) EXPECT_EQ(foundGroupNumber(key), number) << key;
}

TEST(FoundGroupsTest, NamesAndKeysOfGroups) {
    EXPECT_EQ(foundGroupName({}), "Similar shots");
    EXPECT_EQ(foundGroupName({"dress", "detail"}), "Dress, detail");
    // The accented letter takes two bytes in UTF-8, so raising only the first byte as ASCII would
    // leave the name unchanged.
    EXPECT_EQ(foundGroupName({"émotion"}), "Émotion");

    const SearchIndex index = indexOf(twoLooks());
    // The same map goes through all three calls; that is how the second dress group learns that
    // "Dress" is taken and becomes "Dress 2".
    std::map<std::string, std::int64_t> names;
    const Moment first = foundGroupMoment(index, {{0, 1, 2}, {"dress"}}, ShotID{2}, names);
    const Moment second = foundGroupMoment(index, {{3, 4, 5}, {"dress"}}, ShotID{4}, names);
    const Moment wordless = foundGroupMoment(index, {{6, 7, 8}, {}}, ShotID{7}, names);
    EXPECT_EQ(first.name, "Dress");
    EXPECT_EQ(second.name, "Dress 2");
    EXPECT_EQ(wordless.name, "Similar shots");
    // The key comes from the shot passed in, shot 2, while the query names the first member:
    // position 0, which is shot 1.
    EXPECT_EQ(first.key, "found/2");
    EXPECT_EQ(first.query, "like:1");
    EXPECT_EQ(first.pack, "found");
    EXPECT_EQ(first.policy, MomentPolicy{});
    EXPECT_FALSE(first.chapter);

    // A named shot keeps its group's key; a group cannot take a key twice.
    const std::vector<std::vector<ShotID>> shots{{ShotID{5}, ShotID{57}}, {ShotID{57}, ShotID{9}}, {ShotID{3}}};
    EXPECT_EQ(foundGroupKeyShots(shots, {ShotID{57}}), (std::vector<ShotID>{ShotID{57}, ShotID{57}, ShotID{3}}));
    EXPECT_EQ(foundGroupKeyShots(shots, {ShotID{57}, ShotID{9}}),
              (std::vector<ShotID>{ShotID{57}, ShotID{9}, ShotID{3}}));
}

TEST(FoundGroupsTest, EntryPositionsByShotTakeTheLaterEntry) {
    EXPECT_TRUE(entryIndexByShot(SearchIndex{}).empty());
    const SearchIndex index = indexOf({lookShot(4, 0, ""), lookShot(8, 0, "")});
    EXPECT_EQ(entryIndexByShot(index), (std::unordered_map<ShotID, std::size_t>{{ShotID{4}, 0}, {ShotID{8}, 1}}));
}

// A studio project of two looks, six shots each, labelled by subject.
struct FoundStudio : testing::SearchStudio {
    std::vector<ShotID> shots;

    explicit FoundStudio(const std::string& second = "cake") {
        testing::quietLogs();
        std::vector<std::vector<float>> vectors;
        // All twelve shots belong to one clip here. Offsets go by k % 5, so k = 0 and k = 5 lie
        // exactly on the first look's angle.
        for (int k = 0; k < 12; ++k) vectors.push_back(atAngle((k < 6 ? 0 : M_PI / 2) + 0.01 * (k % 5)));
        shots = addClip("look.mov", vectors);
        for (std::size_t k = 0; k < shots.size(); ++k)
            writeShotAttributes(store, shots[k], {}, {{"subject", k < 6 ? "dress" : second}});
    }

    // Counts how often grouping really ran, by its timings in the store. The queue is drained
    // first so that a timing still waiting is not missed. At most 100 are read, far above what the
    // tests cause.
    std::int64_t groupings() {
        service.queue.drain();
        return static_cast<std::int64_t>(recentTimings(store, "found_cluster", 100).size());
    }
};

TEST(FoundGroupsTest, GroupsAreMadeOnceWhileTheIndexStaysTheSame) {
    FoundStudio s;
    const std::vector<FoundMoment> found = loadFoundGroups(s.studio, s.project);
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].moment.name, "Dress");
    EXPECT_EQ(found[1].moment.name, "Cake");
    EXPECT_EQ(s.groupings(), 1);
    EXPECT_EQ(loadFoundGroups(s.studio, s.project).size(), 2u);
    EXPECT_EQ(s.groupings(), 1);
    // Nothing in the store has changed; raising the generation alone is enough to make the kept
    // groups out of date.
    ++s.studio.search.indexGeneration;
    loadFoundGroups(s.studio, s.project);
    EXPECT_EQ(s.groupings(), 2);
}

TEST(FoundGroupsTest, AGroupKeepsTheKeyAMomentRowNamesThroughAnyMember) {
    FoundStudio s;
    const std::vector<FoundMoment> before = loadFoundGroups(s.studio, s.project);
    ASSERT_FALSE(before.empty());
    // Members are index positions, so the entry is looked up to get a shot id. The last member is
    // the least typical one, which shows that a row can name the group through a shot other than
    // its first.
    const ShotID last = searchIndex(s.studio).entry(before[0].group.members.back()).shot.id;
    MomentRow row;
    row.project = s.project;
    row.packKey = "found/" + std::to_string(last.raw);
    row.name = "Her dress";
    insertMoment(s.store, row, false);
    EXPECT_EQ(loadFoundGroups(s.studio, s.project)[0].moment.key, *row.packKey);
}

TEST(FoundGroupsTest, ACoupleNamesGroupsOnlyAtWeddings) {
    for (const bool wedding : {false, true}) {
        // Each pass has a fresh studio, so groups made without the wedding pack cannot be served
        // to the pass with it. The pack is set before the first load for the same reason.
        FoundStudio s("couple");
        if (wedding) setLabelPacks(s.store, {"wedding"}, s.project);
        std::vector<std::string> names;
        for (const FoundMoment& found : loadFoundGroups(s.studio, s.project)) names.push_back(found.moment.name);
        // Without the pack the second look has no word left to go by, so its group is dropped
        // rather than listed as "Similar shots".
        const std::vector<std::string> expected =
            wedding ? std::vector<std::string>{"Dress", "Couple"} : std::vector<std::string>{"Dress"};
        EXPECT_EQ(names, expected);
    }
}

} // namespace
} // namespace tarnix
