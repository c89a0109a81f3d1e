/*
 * Checks how a project's list of moments is put together: shipped moments first, then groups found
 * in the footage, then the project's own rows. Rows that carry a pack key act as edits: they
 * rename, limit or hide the moment of that key instead of adding one. Stored positions change the
 * built order only once such an edit row carries one. The tests write rows straight to the store
 * and then read the list through the studio.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/coverage/project_moments.h"
#include "domain/coverage/moment_pack.h"
#include "store/labels.h"
#include "store/moments.h"
#include "store/shot_text.h"
#include "support/search_entries.h"
#include "support/search_studio.h"

namespace tarnix {
namespace {

std::vector<std::string> keysOf(const std::vector<Moment>& moments) {
    std::vector<std::string> keys;
    for (const Moment& moment : moments) keys.push_back(moment.key);
    return keys;
}

bool holds(const std::vector<Moment>& moments, const std::string& key) {
    return std::any_of(moments.begin(), moments.end(), [&](const Moment& moment) { return moment.key == key; });
}

// A wedding project whose footage holds one group of look-alike shots.
struct MomentsStudio : testing::SearchStudio {
    // The expected shipped moments in their built order, taken from the pack itself so that the
    // tests do not repeat its contents.
    std::vector<Moment> shipped = MomentPack::resolve({"wedding"}).second;

    MomentsStudio() {
        testing::quietLogs();
        setLabelPacks(store, {"wedding"}, project);
        std::vector<std::vector<float>> vectors;
        // The six vectors lie within 0.05 of each other and share one label, so they form a single
        // group, named "Dress".
        for (int k = 0; k < 6; ++k) vectors.push_back(testing::atAngle(0.01 * k));
        for (ShotID shot : addClip("look.mov", vectors)) writeShotAttributes(store, shot, {}, {{"subject", "dress"}});
    }

    // The name also serves as the query. The stored row is returned because its id is needed to
    // work out the key of an own moment.
    MomentRow row(std::optional<std::string> packKey, std::string name, std::int64_t position = 0,
                  bool hidden = false) {
        MomentRow row;
        row.hidden = hidden;
        row.project = project;
        row.packKey = std::move(packKey);
        row.name = name;
        row.query = name;
        row.position = position;
        return insertMoment(store, row, false);
    }
};

TEST(CoverageMomentsTest, ShippedMomentsThenFoundGroupsThenOwnRows) {
    MomentsStudio s;
    const MomentRow own = s.row(std::nullopt, "Toast");
    std::vector<std::string> expected = keysOf(s.shipped);
    ASSERT_FALSE(expected.empty());
    const std::vector<Moment> listed = moments(s.studio, s.project);
    // The two extra moments are the one found group and the one own row.
    ASSERT_EQ(listed.size(), s.shipped.size() + 2);
    EXPECT_EQ(listed[s.shipped.size()].name, "Dress");
    // The found key is taken from the list, since it depends on which shot the group is keyed by.
    // The comparison below therefore tests its place, not its value.
    expected.push_back(listed[s.shipped.size()].key);
    expected.push_back(MomentPack::ownID(own.id));
    EXPECT_EQ(keysOf(listed), expected);
    EXPECT_EQ(listed.back(), (Moment{MomentPack::ownID(own.id), "Toast", "Toast", std::nullopt, {}, std::nullopt}));
}

TEST(CoverageMomentsTest, EditsRenameAndHideShippedAndFoundMoments) {
    MomentsStudio s;
    // A moment with a chapter is needed because the edit row is given none: the checks below show
    // that chapter and pack still come from the shipped moment.
    const auto withChapter =
        std::find_if(s.shipped.begin(), s.shipped.end(), [](const Moment& moment) { return moment.chapter; });
    ASSERT_NE(withChapter, s.shipped.end());
    MomentRow edit = s.row(withChapter->key, "Rings close");
    edit.policy.limit = 2;
    updateMoment(s.store, edit);
    // Takes the first shipped moment, or the last if the first is the one being edited, so that
    // hiding and renaming do not fall on the same key.
    const std::string hidden = s.shipped.front().key == withChapter->key ? s.shipped.back().key : s.shipped.front().key;
    s.row(hidden, "Gone", 0, true);

    std::vector<Moment> listed = moments(s.studio, s.project);
    const auto edited = std::find_if(listed.begin(), listed.end(),
                                     [&](const Moment& moment) { return moment.key == withChapter->key; });
    ASSERT_NE(edited, listed.end());
    EXPECT_EQ(edited->name, "Rings close");
    EXPECT_EQ(edited->query, "Rings close");
    EXPECT_EQ(edited->policy.limit, 2);
    EXPECT_EQ(edited->chapter, withChapter->chapter);
    EXPECT_EQ(edited->pack, withChapter->pack);
    EXPECT_FALSE(holds(listed, hidden));

    // Hiding its found group is how a project dismisses it.
    const std::string found = listed.back().key;
    // This project has no own rows, so the found group closes the list.
    ASSERT_TRUE(found.starts_with("found/"));
    s.row(found, "Dress", 0, true);
    listed = moments(s.studio, s.project);
    EXPECT_FALSE(holds(listed, found));
}

TEST(CoverageMomentsTest, StoredPositionsOrderTheListOnlyOnceAnEditCarriesOne) {
    struct Case {
        std::string name;
        std::int64_t ownPosition;
        std::optional<std::string> editKey; // none: no edit row; "-": a key of a switched-off pack
        std::int64_t editPosition;
        std::vector<std::string> leading; // "own", "edit", "first": the shipped moment first in built order
    };
    // In the first case the own row has position 1 and still comes last, as no edit carries a
    // position. In the second, the own row at 1 and the edit at 2 go ahead of shipped moments
    // without one. In the third, the edit at 5 matches no listed moment, yet it is enough to move
    // the own row to the front.
    const std::vector<Case> cases{
        {"own rows alone keep the built order", 1, std::nullopt, 0, {"first"}},
        {"an edit at 2 follows an own row at 1", 1, "edit", 2, {"own", "edit", "first"}},
        {"an edit of a moment no longer shipped still orders", 1, "-", 5, {"own", "first"}},
    };
    for (const Case& c : cases) {
        MomentsStudio s;
        // The second shipped moment is edited, so finding it ahead of the first shows that its
        // stored position moved it.
        const std::string edited = s.shipped.at(1).key;
        const MomentRow own = s.row(std::nullopt, "Toast", c.ownPosition);
        if (c.editKey) s.row(*c.editKey == "-" ? "sports/gone" : edited, "Edited", c.editPosition);
        const std::vector<std::string> keys = keysOf(moments(s.studio, s.project));
        std::vector<std::string> leading;
        for (const std::string& which : c.leading)
            leading.push_back(which == "own" ? MomentPack::ownID(own.id) : which == "edit" ? edited : s.shipped[0].key);
        // The iterator arithmetic below would run past the end if the list were shorter than the
        // expected start. Only that start is compared; the keys after it are left open.
        ASSERT_GE(keys.size(), leading.size()) << c.name;
        EXPECT_EQ(std::vector<std::string>(keys.begin(), keys.begin() + static_cast<std::ptrdiff_t>(leading.size())),
                  leading)
            << c.name;
        if (!c.editKey) {
            EXPECT_EQ(keys.back(), MomentPack::ownID(own.id)) << c.name;
        }
    }
}

TEST(CoverageMomentsTest, ChaptersOfAProjectWithoutAnyAreEmpty) {
    MomentsStudio s;
    // Shipped moments of this pack do carry chapters, so the empty result shows that those do not
    // count as chapters of the project.
    EXPECT_TRUE(chapters(s.studio, s.project).empty());
}

} // namespace
} // namespace tarnix
