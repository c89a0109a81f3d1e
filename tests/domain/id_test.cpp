/*
 * Pins how typed identifiers and time ranges compare, hash and pass through JSON. An identifier
 * travels as an object holding an exact 64-bit integer, a range as an object holding two numbers.
 * Both decode through parseJson followed by get, and a missing or mistyped field surfaces as
 * DecodingError.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <type_traits>
#include <unordered_set>

#include "domain/base/id.h"
#include "domain/base/json.h"
#include "domain/time/time_range.h"

namespace tarnix {
namespace {

static_assert(!std::is_convertible_v<ClipID, ShotID>, "identifiers of different tables never mix");
static_assert(!std::is_convertible_v<std::int64_t, ClipID>, "a bare number is not an identifier");

TEST(Id, EncodesAsOneRawKey) {
    EXPECT_EQ(writeJson(nlohmann::json(ClipID(42))), R"({"raw":42})");
    // The smallest 64-bit value is written as a subtraction because 9223372036854775808 does not
    // fit a signed literal that could then be negated.
    EXPECT_EQ(writeJson(nlohmann::json(VolumeID(-9223372036854775807LL - 1))), R"({"raw":-9223372036854775808})");
}

TEST(Id, Decodes) {
    struct Case {
        const char* json;
        std::optional<std::int64_t> raw;
    };
    const Case cases[] = {
        {R"({"raw":7})", 7},
        {R"({"raw":7,"other":"x"})", 7},
        {R"({"raw":9223372036854775807})", 9223372036854775807LL},
        {R"({"raw":7.5})", std::nullopt},
        {R"({"raw":"7"})", std::nullopt},
        {R"({})", std::nullopt},
        {R"({"raw":9223372036854775808})", std::nullopt},
        {R"({"raw":null})", std::nullopt},
        {R"([7])", std::nullopt},
    };
    for (const Case& c : cases) {
        // Parsing stays outside EXPECT_THROW, so the error has to come from decoding the
        // identifier, not from reading the text.
        const nlohmann::json json = parseJson(c.json);
        if (c.raw) {
            EXPECT_EQ(json.get<ShotID>(), ShotID(*c.raw)) << c.json;
        } else {
            EXPECT_THROW(json.get<ShotID>(), DecodingError) << c.json;
        }
    }
}

TEST(Id, EqualAndHashedByRaw) {
    std::unordered_set<ClipID> ids{ClipID(5), ClipID(5), ClipID(6)};
    EXPECT_EQ(ids.size(), 2u);
}

TEST(TimeRange, Clamps) {
    struct Case {
        TimeRange range, bounds, expected;
    };
    // A range wholly outside collapses onto the nearer bound. An inverted range ends up empty at
    // its clamped start, {6, 3} giving {6, 6}, and with inverted bounds {10, 5} the result sits at
    // their end, 5.
    const Case cases[] = {
        {{1, 2}, {5, 10}, {5, 5}},   {{12, 15}, {5, 10}, {10, 10}}, {{6, 3}, {5, 10}, {6, 6}},
        {{4, 12}, {5, 10}, {5, 10}}, {{7, 8}, {10, 5}, {5, 5}},
    };
    for (const Case& c : cases) EXPECT_EQ(c.range.clamped(c.bounds), c.expected) << c.range.start << "," << c.range.end;
    EXPECT_EQ((TimeRange{10, 4}.duration()), -6);
}

TEST(TimeRange, NegativeZeroEqualsZeroAndNaNNothing) {
    EXPECT_EQ((TimeRange{0, 1}), (TimeRange{-0.0, 1}));
    // The two zeros differ in their bits, so a hash over raw bytes would break the rule that equal
    // ranges hash alike.
    EXPECT_EQ(std::hash<TimeRange>{}({0, 1}), std::hash<TimeRange>{}({-0.0, 1}));
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_NE((TimeRange{nan, 1}), (TimeRange{nan, 1}));
}

TEST(TimeRange, Json) {
    EXPECT_EQ(writeJson(nlohmann::json(TimeRange{1, 2.5})), R"({"end":2.5,"start":1})");
    EXPECT_EQ(parseJson(R"({"end":2.5,"start":1,"x":0})").get<TimeRange>(), (TimeRange{1, 2.5}));
    EXPECT_THROW(parseJson(R"({"start":1})").get<TimeRange>(), DecodingError);
    EXPECT_THROW(parseJson(R"({"start":1,"end":"2"})").get<TimeRange>(), DecodingError);
}

} // namespace
} // namespace tarnix
