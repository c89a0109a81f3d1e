/*
 * Pins the exact text the JSON writer produces and the input the reader refuses. The writer sorts
 * keys, prints numbers in a short form that reads back to the same double, and copes with nesting
 * far deeper than the reader accepts. The reader enforces maximumJsonDepth while it is still
 * scanning, so hostile depth costs no tree.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <nlohmann/json.hpp>

#include "domain/base/json.h"

namespace tarnix {
namespace {

TEST(JsonWriter, NumberForms) {
    struct Case {
        double value;
        const char* text;
    };
    // Whole numbers stay plain up to 1e15 and take an exponent at 1e16; small ones switch between
    // 0.0001 and 1e-05. Negative zero loses its sign, which the read-back check below accepts
    // because -0.0 == 0.0.
    const Case cases[] = {
        {125.0, "125"},
        {-3.0, "-3"},
        {0.1, "0.1"},
        {-0.0, "0"},
        {1e-5, "1e-05"},
        {0.0001, "0.0001"},
        {1.5e20, "1.5e+20"},
        {1e16, "1e+16"},
        {1e15, "1000000000000000"},
        {29.969999313354492, "29.969999313354492"},
        {123.456, "123.456"},
        {5e-324, "5e-324"},
        {0.25, "0.25"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(jsonNumber(c.value), c.text);
        EXPECT_EQ(std::strtod(jsonNumber(c.value).c_str(), nullptr), c.value) << c.text;
    }
    // JSON has no spelling for NaN or infinity, so the writer throws instead of emitting text no
    // parser would take.
    EXPECT_THROW(jsonNumber(std::numeric_limits<double>::quiet_NaN()), EncodingError);
    EXPECT_THROW(writeJson(nlohmann::json(std::numeric_limits<double>::infinity())), EncodingError);
}

TEST(JsonWriter, SortsKeysAndWritesCompactly) {
    const nlohmann::json value = {{"takes", "all"},
                                  {"limit", 2},
                                  {"angles", "best"},
                                  {"perSpeaker", false},
                                  {"nested", {{"b", nullptr}, {"a", {1, 2.0, 2.5}}}}};
    EXPECT_EQ(writeJson(value),
              R"({"angles":"best","limit":2,"nested":{"a":[1,2,2.5],"b":null},"perSpeaker":false,"takes":"all"})");
}

TEST(JsonWriter, EscapesStrings) {
    // The lone \xff is not valid UTF-8 and comes out as the replacement character, bytes EF BF BD,
    // while é passes through unescaped. The space after \x01 ends the hex escape.
    const nlohmann::json value = std::string("a/\"b\\\n\t\x01 é \xff");
    EXPECT_EQ(writeJson(value), "\"a/\\\"b\\\\\\n\\t\\u0001 é \xEF\xBF\xBD\"");
    EXPECT_EQ(writeJson(nlohmann::json("/Volumes/A"), {.escapeSlashes = true}), R"("\/Volumes\/A")");
}

TEST(JsonWriter, WritesAnyDepthWithoutRecursion) {
    // Deep enough that a writer recursing once a level runs out of stack.
    constexpr std::size_t depth = 500'000;
    nlohmann::json value = 1;
    for (std::size_t i = 0; i < depth; ++i) {
        nlohmann::json outer = nlohmann::json::array();
        // Moving keeps each wrap cheap; a copy would duplicate every level built so far.
        outer.push_back(std::move(value));
        value = std::move(outer);
    }
    nlohmann::json object = {{"a", {{"y", 2}, {"x", {}}}}};
    object["b"] = std::move(value);
    const std::string expected =
        R"({"a":{"x":null,"y":2},"b":)" + std::string(depth, '[') + "1" + std::string(depth, ']') + "}";
    // Compared as a bool because EXPECT_EQ would print two texts of over a million characters on
    // failure.
    EXPECT_TRUE(writeJson(object) == expected);
    // Empty containers are spelled out with array() and object(), since a bare {} becomes null, as
    // "x" does above. Pretty output keeps them on one line.
    EXPECT_EQ(writeJson(nlohmann::json{{"a", {1, {{"b", nlohmann::json::array()}}}}, {"c", nlohmann::json::object()}},
                        {.pretty = true}),
              "{\n  \"a\" : [\n    1,\n    {\n      \"b\" : []\n    }\n  ],\n  \"c\" : {}\n}");
}

TEST(JsonReader, RejectsMalformedText) {
    EXPECT_THROW(parseJson("{\"raw\":"), DecodingError);
    EXPECT_EQ(parseJson("[1,2]").size(), 2u);
}

TEST(JsonReader, RefusesNestingPastTheLimitBeforeBuildingIt) {
    const auto arrays = [](int depth) { return std::string(depth, '[') + std::string(depth, ']'); };
    const auto objects = [](int depth) {
        std::string text;
        for (int i = 0; i < depth; ++i) text += R"({"k":)";
        return text + "0" + std::string(depth, '}');
    };
    // The limit itself is still accepted; the loop below starts one level past it.
    EXPECT_NO_THROW(parseJson(arrays(maximumJsonDepth)));
    EXPECT_NO_THROW(parseJson(objects(maximumJsonDepth)));
    // Brackets inside a string are text, not nesting.
    const std::string bracketsInText = R"({"s":")" + std::string(10'000, '[') + R"("})";
    EXPECT_NO_THROW(parseJson(bracketsInText));
    for (const std::string& text : {arrays(maximumJsonDepth + 1), objects(maximumJsonDepth + 1), arrays(1'000'000),
                                    // Refused while reading: the malformed tail is never reached.
                                    R"({"a":)" + std::string(100'000, '[') + "nonsense"}) {
        try {
            parseJson(text);
            // Reached when parseJson returns normally. The text is cut to 40 characters because
            // some inputs run to two million.
            ADD_FAILURE() << text.substr(0, 40);
        } catch (const NestingError& error) {
            EXPECT_STREQ(error.what(), "The data couldn’t be read because it is nested more than 256 levels deep.");
        }
    }
}

} // namespace
} // namespace tarnix
