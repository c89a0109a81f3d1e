/*
 * Pins the words and small value types a search query is built from: attribute names, filter
 * operators and predicates, result orders, scopes and the parsed query that carries them. Two
 * kinds of check recur. Text conversions must read back what they write and refuse near misses in
 * case or spacing, while equality and hashing must agree so that values can serve as keys in
 * unordered containers. Table cases run in a loop and stream their text, so a failure names the
 * case that broke.
 */
#include <gtest/gtest.h>

#include <unordered_set>

#include "domain/search/attribute.h"
#include "domain/search/filter_predicate.h"
#include "domain/search/parsed_query.h"
#include "domain/search/result_order.h"
#include "domain/search/search_scope.h"

namespace tarnix {
namespace {

TEST(Attribute, WordTables) {
    // Stops the test on a wrong size, because the lines below index up to 28 and would otherwise
    // read past the end of a shorter table.
    ASSERT_EQ(Attribute::faceted.size(), 29u);
    EXPECT_EQ(Attribute::faceted[0], "camera");
    EXPECT_EQ(Attribute::faceted[1], "tag");
    EXPECT_EQ(Attribute::faceted[2], "person");
    EXPECT_EQ(Attribute::faceted[25], "fps");
    EXPECT_EQ(Attribute::faceted[26], "date");
    EXPECT_EQ(Attribute::faceted[27], "folder");
    EXPECT_EQ(Attribute::faceted[28], "model");

    const auto& filterable = Attribute::filterable();
    // The 29 faceted words and the eight listed below add up to 37, so a new filterable word has
    // to be counted here as well.
    EXPECT_EQ(filterable.size(), 37u);
    for (std::string_view word : Attribute::faceted) EXPECT_TRUE(filterable.contains(word)) << word;
    for (std::string_view word : {"dur", "hour", "clip", "annotated", "project", "speakers", "suggested", "seen"})
        EXPECT_TRUE(filterable.contains(word)) << word;
    // Lookup is exact and case-sensitive: "Camera" misses although "camera" is present. The word
    // for faces and the sort key are known to the search code but are no filters.
    EXPECT_FALSE(filterable.contains(Attribute::faces));
    EXPECT_FALSE(filterable.contains(resultOrderKey));
    EXPECT_FALSE(filterable.contains("Camera"));

    const auto& values = Attribute::values();
    // Being filterable does not imply a fixed list of values: camera is in the set above and has
    // no entry here.
    EXPECT_EQ(values.size(), 18u);
    EXPECT_EQ(values.at("res"), (std::vector<std::string>{"sd", "720p", "1080p", "1440p", "4k"}));
    EXPECT_EQ(values.at("suggested").back(), "false-start");
    EXPECT_EQ(values.at("seen"), (std::vector<std::string>{"yes", "no"}));
    EXPECT_FALSE(values.contains("camera"));
}

TEST(FilterPredicate, OperatorsReadOnlyTheirExactMarks) {
    struct Case {
        std::string_view text;
        std::optional<FilterPredicate::Op> op;
    };
    // Empty text is a real operator, equals, and not a failed read. Failure is nullopt, as for
    // ">=", which shows that a valid first mark does not excuse what follows it, and for " >",
    // which shows that blanks are not trimmed.
    const Case cases[] = {{"", FilterPredicate::Op::equals},
                          {"!", FilterPredicate::Op::notEquals},
                          {">", FilterPredicate::Op::atLeast},
                          {"<", FilterPredicate::Op::atMost},
                          {"=", std::nullopt},
                          {">=", std::nullopt},
                          {" >", std::nullopt},
                          {"!=", std::nullopt}};
    for (const Case& c : cases) {
        EXPECT_EQ(filterOpFromText(c.text), c.op) << c.text;
        // The way back to text exists for recognised marks alone; dereferencing the empty optional
        // of a refused case would be undefined.
        if (c.op) {
            EXPECT_EQ(toText(*c.op), c.text);
        }
    }
}

TEST(FilterPredicate, OneValueFormEqualsTheFullForm) {
    const FilterPredicate short_("tag", "broll");
    const FilterPredicate full("tag", FilterPredicate::Op::equals, {"broll"});
    EXPECT_EQ(short_, full);
    // Equal predicates must hash alike, or an unordered container could hold the same filter
    // twice.
    EXPECT_EQ(std::hash<FilterPredicate>{}(short_), std::hash<FilterPredicate>{}(full));

    // Values compare as a sequence, so the same two cameras in another order make a different
    // predicate.
    EXPECT_NE(FilterPredicate("camera", FilterPredicate::Op::notEquals, {"A", "B"}),
              FilterPredicate("camera", FilterPredicate::Op::notEquals, {"B", "A"}));
    EXPECT_NE(full, FilterPredicate("tag", FilterPredicate::Op::notEquals, {"broll"}));
    // Texts compare under canonical equivalence.
    EXPECT_EQ(FilterPredicate("person", "Ren\u00e9e"), FilterPredicate("person", "Rene\u0301e"));
    // The two spellings differ in bytes, so a hash over the raw bytes would break the match with
    // equality checked above.
    EXPECT_EQ(std::hash<FilterPredicate>{}(FilterPredicate("person", "Ren\u00e9e")),
              std::hash<FilterPredicate>{}(FilterPredicate("person", "Rene\u0301e")));
}

TEST(SearchFilters, CameraFilter) {
    // No camera gives an empty filter list, not a predicate with an empty value.
    EXPECT_TRUE(SearchFilters::forCamera(std::nullopt).predicates.empty());
    const SearchFilters filters = SearchFilters::forCamera("B cam");
    ASSERT_EQ(filters.predicates.size(), 1u);
    EXPECT_EQ(filters.predicates[0].attribute, "camera");
    EXPECT_EQ(filters.predicates[0].op, FilterPredicate::Op::equals);
    EXPECT_EQ(filters.predicates[0].values, std::vector<std::string>{"B cam"});
}

TEST(ParsedQuery, EmptinessIgnoresTheOrder) {
    ParsedQuery query;
    EXPECT_TRUE(query.isEmpty());
    // An order alone finds nothing to sort, so a query holding just that still counts as empty.
    query.order = ResultOrder::newest;
    EXPECT_TRUE(query.isEmpty());

    ParsedQuery negative;
    negative.negatives = {"rain"};
    EXPECT_FALSE(negative.isEmpty());
    ParsedQuery like;
    like.likeShot = ShotID(4);
    EXPECT_FALSE(like.isEmpty());
    ParsedQuery takes;
    // Id 0 counts as set. Emptiness depends on whether the optional holds a value, not on the
    // number inside it.
    takes.takesShot = ShotID(0);
    EXPECT_FALSE(takes.isEmpty());
    ParsedQuery filtered;
    filtered.predicates = {FilterPredicate("dur", FilterPredicate::Op::atLeast, {"10"})};
    EXPECT_FALSE(filtered.isEmpty());
}

TEST(ParsedQuery, EqualityCoversEveryField) {
    // Each change below starts again from a fresh copy of this value, so one differing field at a
    // time has to break equality.
    const ParsedQuery base{"beach",   {"rain"},     {FilterPredicate("tag", "a")},
                           ShotID(1), std::nullopt, ResultOrder::best};
    ParsedQuery other = base;
    EXPECT_EQ(base, other);
    EXPECT_EQ(std::hash<ParsedQuery>{}(base), std::hash<ParsedQuery>{}(other));
    other.order = std::nullopt;
    EXPECT_NE(base, other);
    other = base;
    // The base already carries id 1 as its likeShot; the same id in takesShot must still make a
    // different query.
    other.takesShot = ShotID(1);
    EXPECT_NE(base, other);
    other = base;
    other.negatives.push_back("wind");
    EXPECT_NE(base, other);
}

TEST(ResultOrder, TextsTitlesAndTokens) {
    ASSERT_EQ(allResultOrders.size(), 7u);
    EXPECT_EQ(allResultOrders.front(), ResultOrder::best);
    EXPECT_EQ(allResultOrders.back(), ResultOrder::imported);
    EXPECT_EQ(token(ResultOrder::imported), "sort:imported");
    EXPECT_EQ(token(ResultOrder::newest), "sort:newest");
    EXPECT_EQ(title(ResultOrder::name), "By Name");
    EXPECT_EQ(title(ResultOrder::imported), "Recently Imported");
    for (ResultOrder order : allResultOrders) EXPECT_EQ(resultOrderFromText(toText(order)), order);
    // "sort:newest" is the token form, which has its own prefix; the reader takes the bare text
    // and refuses the token.
    for (const char* text : {"Newest", "newest ", "", "sort:newest"}) EXPECT_FALSE(resultOrderFromText(text)) << text;
}

TEST(SearchScope, FocusedScopes) {
    const ProjectID current(7);
    struct Case {
        SearchFocus focus;
        std::optional<ProjectID> current;
        SearchScope expected;
    };
    // Without a current project the focus decides the fallback: project widens to Everything,
    // while picked becomes Enabled. The everything focus ignores the current project altogether.
    const Case cases[] = {
        {SearchFocus::project, current, {SearchScope::Project{current}}},
        {SearchFocus::project, std::nullopt, {SearchScope::Everything{}}},
        {SearchFocus::picked, current, {SearchScope::Studio{current}}},
        {SearchFocus::picked, std::nullopt, {SearchScope::Enabled{}}},
        {SearchFocus::everything, current, {SearchScope::Everything{}}},
        {SearchFocus::everything, std::nullopt, {SearchScope::Everything{}}},
    };
    for (const Case& c : cases) EXPECT_EQ(SearchScope::focused(c.focus, c.current), c.expected) << toText(c.focus);

    // Project and Studio both carry id 7 here and must stay apart by kind. Six entries go in and
    // the repeated Everything folds away, which leaves five.
    std::unordered_set<SearchScope> scopes{{SearchScope::Project{current}}, {SearchScope::Project{ProjectID(8)}},
                                           {SearchScope::Studio{current}},  {SearchScope::Enabled{}},
                                           {SearchScope::Everything{}},     {SearchScope::Everything{}}};
    EXPECT_EQ(scopes.size(), 5u);
}

TEST(SearchFocus, ReadsOnlyItsExactTexts) {
    EXPECT_EQ(searchFocusFromText("picked"), SearchFocus::picked);
    EXPECT_EQ(searchFocusFromText("everything"), SearchFocus::everything);
    // "project " fails for its trailing blank alone.
    for (const char* text : {"Picked", "", "project "}) EXPECT_FALSE(searchFocusFromText(text)) << text;
}

} // namespace
} // namespace tarnix
