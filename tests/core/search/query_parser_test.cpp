/*
 * Pins the query language from both ends: how a typed line falls apart into tokens, and how the
 * parsed predicates print as tokens again. A token passes through two steps, since tokenize strips
 * the quotes and records positions while classify decides the role from the bare text; parse then
 * gathers the roles into one ParsedQuery. A token that fits no rule becomes free text in these
 * cases and raises no error. Whole values are compared, so a new field in a token or a query takes
 * part in the checks.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/search/query_parser.h"
#include "domain/search/attribute.h"

namespace tarnix {
namespace {

using Op = FilterPredicate::Op;
using Texts = std::vector<std::string>;

TokenRole text() { return {TokenRole::Text{}}; }
TokenRole negative(std::string word) { return {TokenRole::Negative{std::move(word)}}; }
// Values are written here as the parser leaves them: lower-cased, cut at commas and without the
// operator sign.
TokenRole predicate(std::string attribute, Op op, Texts values) {
    return {FilterPredicate(std::move(attribute), op, std::move(values))};
}
TokenRole like(std::int64_t raw) { return {TokenRole::Like{ShotID(raw)}}; }
TokenRole takes(std::int64_t raw) { return {TokenRole::Takes{ShotID(raw)}}; }
TokenRole sort(ResultOrder order) { return {order}; }

TEST(QueryParser, TheWholeLineParsesIntoItsParts) {
    const ParsedQuery query =
        QueryParser::parse("\"red car\" -Night dur:>3.3 camera:!\"a cam,b\" sort:oldest like:+812 LIKE:9");
    // The quoted piece stays one token and reaches the free text without its quotes.
    EXPECT_EQ(query.text, "red car");
    EXPECT_EQ(query.negatives, Texts{"night"});
    EXPECT_EQ(query.predicates,
              (std::vector<FilterPredicate>{FilterPredicate("dur", Op::atLeast, {"3.3"}),
                                            FilterPredicate("camera", Op::notEquals, {"a cam", "b"})}));
    EXPECT_EQ(query.order, ResultOrder::oldest);
    // like:+812 is read first and LIKE:9 then replaces it, which also shows that the key matches
    // in either letter case.
    EXPECT_EQ(query.likeShot, ShotID(9));
    EXPECT_FALSE(query.takesShot);

    const auto tokens = QueryParser::tokenize("\"red car\" -night sort:oldest");
    ASSERT_EQ(tokens.size(), 3u);
    // The range runs from 0 to 9, end excluded: seven characters and two quotes. Positions refer
    // to the typed line, so they cover quotes that the token's text no longer has.
    EXPECT_EQ(tokens[0], (QueryToken{"red car", 0, 9, text()}));
    // One value holding a blank puts the whole list in quotes, after the operator sign. Commas
    // inside the quotes still separate, so parsing the text back gives "a cam" and "b" and not one
    // value.
    EXPECT_EQ(QueryParser::predicateText(query.predicates[1]), "camera:!\"a cam,b\"");
    EXPECT_EQ(QueryParser::parse(QueryParser::predicateText(query.predicates[1])).predicates,
              std::vector<FilterPredicate>{query.predicates[1]});
}

TEST(QueryParser, EachTokenGetsItsRole) {
    struct Case {
        const char* token;
        TokenRole role;
    };
    // Empty pieces between commas are dropped, so "tag:a,,B" gives a and b, while "tag:," is left
    // with no value and falls back to text. Only the first sign is the operator: "res:>=1080"
    // keeps "=1080" as its value. A minus before a known key makes neither a negative nor a
    // predicate. Shot numbers may carry a sign, but twenty digits do not fit 64 bits and stay
    // text. Short words such as who, type and audio come out under the attribute they stand for.
    const Case cases[] = {
        {"Camera:A", predicate("camera", Op::equals, {"a"})},
        {"tag:a,,B", predicate("tag", Op::equals, {"a", "b"})},
        {"tag:,", text()},
        {"tag:!", text()},
        {"dur:>3", predicate("dur", Op::atLeast, {"3"})},
        {"res:>=1080", predicate("res", Op::atLeast, {"=1080"})},
        {"camera:!a,b", predicate("camera", Op::notEquals, {"a", "b"})},
        {"camera:<a", predicate("camera", Op::atMost, {"a"})},
        {"camera:a b", predicate("camera", Op::equals, {"a b"})}, // pieces keep their blanks
        {"camera:", text()},
        {"colour:red", text()},
        {":red", text()},
        {"faces:>1", text()},
        {"-", text()},
        {"--x", negative("-x")},
        {"-Crowd", negative("crowd")},
        {"-camera:a", text()},
        {"like:812", like(812)},
        {"LIKE:+812", like(812)},
        {"like:-3", like(-3)},
        {"like:abc", text()},
        {"like:", text()},
        {"like:99999999999999999999", text()},
        {"takes:7", takes(7)},
        {"sort:Newest", sort(ResultOrder::newest)},
        {"sort:imported", sort(ResultOrder::imported)},
        {"sort:recent", text()},
        {"who:anna", predicate("person", Op::equals, {"anna"})},
        {"type:audio", predicate("kind", Op::equals, {"audio"})},
        {"audio:loud", predicate("level", Op::equals, {"loud"})},
        {"tag:\xC3\x89T\xC3\x89", predicate("tag", Op::equals, {"\xC3\xA9t\xC3\xA9"})}, // ÉTÉ lower-cased
    };
    // The token goes in as tokenize would hand it over, with its quotes already gone, so the blank
    // in "camera:a b" does not split it here.
    for (const Case& c : cases) EXPECT_EQ(QueryParser::classify(c.token), c.role) << c.token;
}

TEST(QueryParser, TokensCountUtf16UnitsAndQuotesGroupBlanks) {
    struct Case {
        const char* query;
        std::vector<QueryToken> tokens;
    };
    // Positions count neither bytes nor characters. In the third row the first word takes five
    // bytes but ends at 4, the emoji takes four bytes and spans 5 to 7, and the last token starts
    // at 8. An unclosed quote runs to the end of the line. Empty quotes alone give no token, yet
    // those in a"" widen the range of "a" to 3.
    const Case cases[] = {
        {"", {}},
        {" \t\n ", {}},
        // é is one code unit, the emoji two.
        {"caf\xC3\xA9 \xF0\x9F\x98\x80 cam:b",
         {{"caf\xC3\xA9", 0, 4, text()},
          {"\xF0\x9F\x98\x80", 5, 7, text()},
          {"cam:b", 8, 13, predicate("camera", Op::equals, {"b"})}}},
        {"\"red car", {{"red car", 0, 8, text()}}},
        {"a\"\" b", {{"a", 0, 3, text()}, {"b", 4, 5, text()}}},
        {"\"\"", {}},
        {"camera:\"a cam\"", {{"camera:a cam", 0, 14, predicate("camera", Op::equals, {"a cam"})}}},
        {"-\"Red Car\"", {{"-Red Car", 0, 10, negative("red car")}}},
        // An ideographic space separates; a typographic quote is an ordinary character.
        {"a\xE3\x80\x80\xE2\x80\x9C"
         "b",
         {{"a", 0, 1, text()},
          {"\xE2\x80\x9C"
           "b",
           2, 4, text()}}},
    };
    for (const Case& c : cases) EXPECT_EQ(QueryParser::tokenize(c.query), c.tokens) << c.query;
}

TEST(QueryParser, LaterReferencesWinAndFreeTextKeepsItsCase) {
    const ParsedQuery query =
        QueryParser::parse("like:1 Girl  on a BIKE like:2 takes:4 colour:red -a -a sort:name sort:best");
    // Free text is joined with single blanks, so the two after Girl become one. The unknown key
    // colour leaves its token in the text, at its own place and with its case kept.
    EXPECT_EQ(query.text, "Girl on a BIKE colour:red");
    // Repeated negatives are kept, not merged.
    EXPECT_EQ(query.negatives, (Texts{"a", "a"}));
    EXPECT_EQ(query.likeShot, ShotID(2));
    EXPECT_EQ(query.takesShot, ShotID(4));
    EXPECT_EQ(query.order, ResultOrder::best);

    const ParsedQuery blank = QueryParser::parse("   ");
    // A line of blanks equals a default ParsedQuery, so callers can compare against that to see
    // that nothing was asked.
    EXPECT_EQ(blank, ParsedQuery{});
    // An unset order differs from an explicit sort:best, which sets the field as checked above.
    EXPECT_FALSE(blank.order);
}

TEST(QueryParser, PredicatesPrintAsTokensThatParseBack) {
    struct Case {
        FilterPredicate predicate;
        const char* text;
    };
    // Quotes appear only where a value needs them: "big day" has a blank, the list a,b does not.
    const Case cases[] = {
        {FilterPredicate("tag", Op::equals, {"big day"}), "tag:\"big day\""},
        {FilterPredicate("dur", Op::atMost, {"10"}), "dur:<10"},
        {FilterPredicate("camera", Op::notEquals, {"a", "b"}), "camera:!a,b"},
        {FilterPredicate("res", Op::atLeast, {"1080"}), "res:>1080"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(QueryParser::predicateText(c.predicate), c.text);
        // Parsing the printed text must return the same predicate, so a change to the printing has
        // to be matched in the tokenizer.
        EXPECT_EQ(QueryParser::parse(c.text).predicates, std::vector<FilterPredicate>{c.predicate}) << c.text;
    }
}

TEST(QueryParser, AliasesNameAttributeWordsAndNeverTheReservedKeys) {
    // The two counts make any added or removed alias or attribute show up here, so update them
    // together with the tables.
    EXPECT_EQ(QueryParser::aliases().size(), 19u);
    EXPECT_EQ(Attribute::filterable().size(), 37u);
    for (const auto& [alias, attribute] : QueryParser::aliases()) {
        // An alias has to lead to a name that can be filtered, and must not be such a name itself,
        // or one key would have two readings.
        EXPECT_TRUE(Attribute::filterable().contains(attribute)) << alias;
        EXPECT_FALSE(Attribute::filterable().contains(alias)) << alias;
    }
}

} // namespace
} // namespace tarnix
