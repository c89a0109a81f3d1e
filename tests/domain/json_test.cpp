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
    const nlohmann::json value = std::string("a/\"b\\\n\t\x01 é \xff");
    EXPECT_EQ(writeJson(value), "\"a/\\\"b\\\\\\n\\t\\u0001 é \xEF\xBF\xBD\"");
    EXPECT_EQ(writeJson(nlohmann::json("/Volumes/A"), {.escapeSlashes = true}), R"("\/Volumes\/A")");
}

TEST(JsonReader, RejectsMalformedText) {
    EXPECT_THROW(parseJson("{\"raw\":"), DecodingError);
    EXPECT_EQ(parseJson("[1,2]").size(), 2u);
}

} // namespace
} // namespace tarnix
