/*
 * Follows a shot list from coverage rows to editable text and back to a set of changes. Coverage
 * becomes lines, the lines are arranged as text under part headings, and the edited text is
 * compared with the same lines to give edits, adds, removes and a new order. Rows keep their key
 * throughout, so a plan can name a row whose displayed name has changed. The planning tests share
 * one sheet and one set of part definitions, and what they expect depends on the order of both the
 * sheet's rows and the text's lines.
 */
#include <gtest/gtest.h>

#include "domain/coverage/shot_list.h"

namespace tarnix {
namespace {

using Parts = std::vector<std::pair<std::string, std::string>>;
using Pairs = std::vector<std::pair<std::size_t, std::size_t>>;

// Uses the name as key, name and query at once and marks the row as the user's own. The default
// limit of 6 is the one that arranging leaves unwritten, so a row made without a limit prints with
// no count.
ShotList::Line sheetLine(std::string name, std::optional<std::string> shown, std::int64_t limit = 6) {
    return {name, name, name, std::move(shown), limit, true};
}

TEST(ShotList, ArrangesRowsUnderTheirParts) {
    const Parts parts{{"ceremony", "Ceremony"}, {"reception", "Reception"}};
    struct Case {
        const char* name;
        std::vector<ShotList::Line> lines;
        const char* text;
    };
    // A heading is written whenever the part changes from one row to the next, not once per part.
    // A row outside every part therefore ends the running part after a blank line, and returning
    // to Ceremony repeats its heading. A part key missing from the list of parts serves as its own
    // heading, as "late" does.
    const Case cases[] = {
        {"empty sheet", {}, ""},
        {"outside every part",
         {sheetLine("Arrivals", std::nullopt), sheetLine("Cake", std::nullopt, 1)},
         "- Arrivals\n- Cake x1"},
        {"parts and a row outside",
         {sheetLine("Arrivals", std::nullopt), sheetLine("Vows", "ceremony"), sheetLine("Rings", "ceremony", 2),
          sheetLine("First dance", "reception")},
         "- Arrivals\n\nCeremony:\n- Vows\n- Rings x2\n\nReception:\n- First dance"},
        {"a part without a name", {sheetLine("Toasts", "late")}, "late:\n- Toasts"},
        {"a part shown twice",
         {sheetLine("Vows", "ceremony"), sheetLine("Cake", std::nullopt, 3), sheetLine("Rings", "ceremony")},
         "Ceremony:\n- Vows\n- Cake x3\n\nCeremony:\n- Rings"},
    };
    for (const Case& c : cases) EXPECT_EQ(ShotList::arrange(c.lines, parts), c.text) << c.name;
}

TEST(ShotList, AlignsALongestCommonRun) {
    struct Case {
        std::vector<std::string> a;
        std::vector<std::string> b;
        Pairs pairs;
    };
    // Pairs hold an index into a and an index into b, both rising. Matches need not be adjacent:
    // "a", "b", "c" against "a", "c" skips b and gives {0, 0} and {2, 1}.
    const Case cases[] = {
        {{}, {"x"}, {}},
        {{"a", "b", "c"}, {"a", "b", "c"}, {{0, 0}, {1, 1}, {2, 2}}},
        {{"a", "b", "c"}, {"a", "c"}, {{0, 0}, {2, 1}}},
        {{"a", "c"}, {"a", "new", "c"}, {{0, 0}, {1, 2}}},
        {{"a", "b"}, {"b", "a"}, {{1, 0}}}, // a tie steps in a first
        {{"x", "y"}, {"z"}, {}},
    };
    for (const Case& c : cases) EXPECT_EQ(ShotList::align(c.a, c.b), c.pairs);
}

// Builds a coverage row whose names all come from the key. A row without a pack is the user's own,
// which is what the last field of the expected lines checks.
MomentCoverage covered(std::string key, std::optional<std::string> chapter, std::optional<std::string> pack,
                       std::int64_t limit = 6) {
    MomentCoverage row;
    row.moment = {key, key, key + " query", chapter, MomentPolicy{}, std::move(pack)};
    row.moment.policy.limit = limit;
    // The chapter is moved from here, after the moment above has taken its copy; moving it earlier
    // would leave the moment with a moved-from text.
    row.chapter = std::move(chapter);
    return row;
}

TEST(ShotList, ListsRowsOutsideEveryPartFirst) {
    Coverage coverage;
    coverage.chapters = {{"ceremony", "Ceremony", std::nullopt, std::nullopt, 0}};
    coverage.rows = {covered("Vows", "ceremony", std::nullopt, 2), covered("Arrivals", std::nullopt, "wedding")};
    // Vows comes first in the coverage, yet Arrivals leads the result because it belongs to no
    // part. Its pack makes the last field false, and the limit of 2 on Vows comes through from the
    // moment's policy.
    const std::vector<ShotList::Line> expected{{"Arrivals", "Arrivals", "Arrivals query", std::nullopt, 6, false},
                                               {"Vows", "Vows", "Vows query", "ceremony", 2, true}};
    EXPECT_EQ(ShotList::lines(coverage), expected);
}

using Slot = ShotList::Plan::Slot;
using Edit = ShotList::Plan::Edit;
using Chapter = std::optional<std::optional<std::string>>;

const std::vector<ChapterDefinition> definitions{{"ceremony", "Ceremony", {}}, {"reception", "Reception", {}}};
// Shared by the planning tests below, which rely on its order and on Vows standing at index 1.
// Tests that need other values change a copy.
const std::vector<ShotList::Line> sheet{sheetLine("Arrivals", std::nullopt), sheetLine("Vows", "ceremony"),
                                        sheetLine("Rings", "ceremony", 2), sheetLine("First dance", "reception")};

// Expected order for a plan that adds nothing: slots that refer to rows by key, in the order
// given.
std::vector<Slot> existing(const std::vector<std::string>& keys) {
    std::vector<Slot> slots;
    for (const auto& key : keys) slots.push_back(Slot::existing(key));
    return slots;
}

TEST(ShotList, PlansTheChangesAnEditedListAsks) {
    const auto all = existing({"Arrivals", "Vows", "Rings", "First dance"});
    // Chapter nests two optionals: an empty outer one means the part is unchanged, an empty inner
    // one means the row now lies outside every part. Without in_place, nullopt would empty the
    // outer one and the case would expect no move.
    const Chapter outside{std::in_place, std::nullopt};
    struct Case {
        const char* name;
        std::string text;
        std::vector<Edit> edits;
        std::vector<std::string> removes;
        std::vector<Slot> order;
        bool reordered;
    };
    // An edit holds key, name, query, part and limit, with the last two empty when unchanged.
    // Taking a count off is no edit, so Rings keeps its 2, while writing x6 sets 6. Being
    // reordered is about the surviving rows' sequence: Vows moved above the Ceremony heading still
    // follows Arrivals, so its part changes but the order does not. Deleting a row does not
    // reorder the others either. "The first dances" folds together with "First dance" and so adds
    // no row.
    const Case cases[] = {
        {"read back as arranged",
         ShotList::arrange(sheet, {{"ceremony", "Ceremony"}, {"reception", "Reception"}}),
         {},
         {},
         all,
         false},
        {"another count",
         "- Arrivals\nCeremony:\n- Vows\n- Rings x3\nReception:\n- First dance",
         {{"Rings", "Rings", "Rings", std::nullopt, 3}},
         {},
         all,
         false},
        {"count taken off", "- Arrivals\nCeremony:\n- Vows\n- Rings\nReception:\n- First dance", {}, {}, all, false},
        {"count of six written",
         "- Arrivals\nCeremony:\n- Vows\n- Rings x6\nReception:\n- First dance",
         {{"Rings", "Rings", "Rings", std::nullopt, 6}},
         {},
         all,
         false},
        {"moved to another part",
         "- Arrivals\nCeremony:\n- Rings x2\nReception:\n- Vows\n- First dance",
         {{"Vows", "Vows", "Vows", Chapter{"reception"}, std::nullopt}},
         {},
         existing({"Arrivals", "Rings", "Vows", "First dance"}),
         true},
        {"moved above the first heading",
         "- Arrivals\n- Vows\nCeremony:\n- Rings x2\nReception:\n- First dance",
         {{"Vows", "Vows", "Vows", outside, std::nullopt}},
         {},
         all,
         false},
        {"moved under a heading naming no part",
         "- Arrivals\nNowhere:\n- Vows\nCeremony:\n- Rings x2\nReception:\n- First dance",
         {{"Vows", "Vows", "Vows", outside, std::nullopt}},
         {},
         all,
         false},
        {"swapped within a part",
         "- Arrivals\nCeremony:\n- Rings x2\n- Vows\nReception:\n- First dance",
         {},
         {},
         existing({"Arrivals", "Rings", "Vows", "First dance"}),
         true},
        {"deleted",
         "- Arrivals\nCeremony:\n- Rings x2\nReception:\n- First dance",
         {},
         {"Vows"},
         existing({"Arrivals", "Rings", "First dance"}),
         false},
        {"retyped in another case",
         "- Arrivals\nCeremony:\n- Vows\n- Rings x2\nReception:\n- First Dance",
         {{"First dance", "First Dance", "First dance", std::nullopt, std::nullopt}},
         {},
         all,
         false},
        {"the same name twice",
         "- Arrivals\nCeremony:\n- Vows\n- Rings x2\nReception:\n- First dance\n- The first dances",
         {},
         {},
         all,
         false},
        {"headings only", "Ceremony:\nReception:", {}, {"Arrivals", "Vows", "Rings", "First dance"}, {}, false},
    };
    for (const Case& c : cases) {
        // The last argument lists the known people; with none given, no name in the text can be
        // taken for a person.
        const auto plan = ShotList::plan(c.text, sheet, definitions, {});
        EXPECT_EQ(plan.edits, c.edits) << c.name;
        EXPECT_TRUE(plan.adds.empty()) << c.name;
        EXPECT_EQ(plan.removes, c.removes) << c.name;
        EXPECT_EQ(plan.order, c.order) << c.name;
        EXPECT_EQ(plan.reordered, c.reordered) << c.name;
        // A plan is empty without edits, removes or reordering. Adds belong to the same idea but
        // are already expected to be absent in these cases. The order list does not count, since
        // it is filled even when nothing changed.
        EXPECT_EQ(plan.isEmpty(), c.edits.empty() && c.removes.empty() && !c.reordered) << c.name;
    }
}

TEST(ShotList, ReadsBackNamesTheListCannotHoldAsChanges) {
    const std::vector<ShotList::Line> lowerCase{sheetLine("first dance", std::nullopt)};
    auto plan = ShotList::plan(ShotList::arrange(lowerCase, {}), lowerCase, definitions, {});
    // The trip through text capitalises the first letter, so an untouched list still yields a
    // rename. The key and the query keep their lower case.
    const std::vector<Edit> renamed{{"first dance", "First dance", "first dance", std::nullopt, std::nullopt}};
    EXPECT_EQ(plan.edits, renamed);

    // Two rows whose names fold together are both the user's to keep: a
    // project's own "Toast" beside the pack's "Toasts" too.
    std::vector<ShotList::Line> alike{sheetLine("First dance", std::nullopt),
                                      sheetLine("The first dances", std::nullopt)};
    plan = ShotList::plan(ShotList::arrange(alike, {}), alike, definitions, {});
    EXPECT_TRUE(plan.edits.empty());
    EXPECT_TRUE(plan.removes.empty());
    EXPECT_TRUE(plan.adds.empty());
    alike = {sheetLine("Toast", std::nullopt), sheetLine("Toasts", std::nullopt)};
    // Makes "Toasts" a pack row beside the user's own "Toast", so the two differ in origin as well
    // as in spelling.
    alike[1].isOwn = false;
    plan = ShotList::plan("- Toasts\n- Toast", alike, definitions, {});
    EXPECT_TRUE(plan.edits.empty());
    EXPECT_TRUE(plan.removes.empty());
    EXPECT_TRUE(plan.adds.empty());
    // Each line finds the row spelled exactly like it, though both names fold together. Pairing by
    // folded name alone could give "Toasts" to the row "Toast" and show up as a rename.
    EXPECT_EQ(plan.order, (std::vector<Slot>{Slot::existing("Toasts"), Slot::existing("Toast")}));
    // A line written twice is still one row.
    plan = ShotList::plan("- Toast\n- toast\n- Toasts", alike, definitions, {});
    EXPECT_TRUE(plan.removes.empty());
    EXPECT_TRUE(plan.adds.empty());
}

TEST(ShotList, AddsNewLinesAtTheirPlace) {
    const auto plan = ShotList::plan(
        "- Arrivals\n- Anna says hello\nCeremony:\n- Vows\n- Rings x2\nReception:\n- First dance\n- Cake x3", sheet,
        definitions, {"Anna"});
    // Stops the test here when the count is off, since the lines below index into the adds.
    ASSERT_EQ(plan.adds.size(), 2u);
    EXPECT_EQ(plan.adds[0].name, "Anna says hello");
    // The person was given as "Anna" but is stored in lower case.
    EXPECT_EQ(plan.adds[0].people, std::vector<std::string>{"anna"});
    EXPECT_TRUE(plan.adds[0].spoken);
    EXPECT_EQ(plan.adds[0].chapter, std::nullopt);
    EXPECT_EQ(plan.adds[1].name, "Cake");
    EXPECT_EQ(plan.adds[1].chapter, "reception");
    EXPECT_EQ(plan.adds[1].limit, 3);
    // Added slots carry an index into the plan's adds, because a new row has no key yet. Both new
    // rows stand where their lines were written, and the existing ones keep their sequence, so the
    // plan is not reordered.
    const std::vector<Slot> order{Slot::existing("Arrivals"),    Slot::added(0),
                                  Slot::existing("Vows"),        Slot::existing("Rings"),
                                  Slot::existing("First dance"), Slot::added(1)};
    EXPECT_EQ(plan.order, order);
    EXPECT_TRUE(plan.edits.empty());
    EXPECT_FALSE(plan.reordered);
}

// Renaming a row may also change its query. A query that equals the old name, whatever its case,
// becomes the new name; one that matches what derive gives for the old name is derived again. Text
// written by hand stays. A pack row is not renamed at all: it is removed and a new row added.
TEST(ShotList, RewordsOwnRowsInPlace) {
    // Taken from derive rather than written out, so the case keeps holding when the derivation
    // rules change.
    const std::string derived = ShotList::derive("Vows", {}).first;
    struct Case {
        const char* name;
        std::string query; // the row's current query
        bool isOwn;
        std::string reworded; // the query the row gets; empty when it is removed and added
    };
    const Case cases[] = {
        {"query was the name", "vows", true, "Vow exchange"},
        {"query the brief rules gave", derived, true, ShotList::derive("Vow exchange", {}).first},
        {"query written by hand", "couple at the altar", true, "couple at the altar"},
        {"a pack row", "vows", false, ""},
    };
    for (const Case& c : cases) {
        auto lines = sheet;
        lines[1].query = c.query;
        lines[1].isOwn = c.isOwn;
        const auto plan = ShotList::plan("- Arrivals\nCeremony:\n- Vow exchange\n- Rings x2\nReception:\n- First dance",
                                         lines, definitions, {});
        if (c.isOwn) {
            // The key stays "Vows" under the new name, which ties the edit to its row. Part and
            // limit are empty because the new line stands under the same heading and carries no
            // count.
            const std::vector<Edit> edits{{"Vows", "Vow exchange", c.reworded, std::nullopt, std::nullopt}};
            EXPECT_EQ(plan.edits, edits) << c.name;
            EXPECT_TRUE(plan.adds.empty() && plan.removes.empty()) << c.name;
        } else {
            EXPECT_TRUE(plan.edits.empty()) << c.name;
            EXPECT_EQ(plan.removes, std::vector<std::string>{"Vows"}) << c.name;
            ASSERT_EQ(plan.adds.size(), 1u) << c.name;
            EXPECT_EQ(plan.adds[0].name, "Vow exchange") << c.name;
        }
    }
}

} // namespace
} // namespace tarnix
