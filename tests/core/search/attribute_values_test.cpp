/*
 * Values are filled in by hand and the names and filter results derived from them are compared,
 * mostly through tables of cases. Two paths run side by side: valueNames gives the words shown for
 * an attribute, and matches decides whether a filter holds. They can differ on the same shot,
 * because words are rounded or banded while comparisons take the measured number. Helpers fix the
 * calendar to UTC, so results do not hang on the machine's zone.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/search/attribute_values.h"
#include "support/utc_times.h"

namespace tarnix {
namespace {

using testing::utc;

// The base for the cases: a one-second shot at 25 frames per second with no recording date, no
// measurements and no labels. A case adds just what it is about.
AttributeValues video(std::int64_t width, std::int64_t height) {
    AttributeValues values;
    values.entry.clip.kind = MediaKind::video;
    values.entry.clip.width = width;
    values.entry.clip.height = height;
    values.entry.clip.fps = 25;
    values.entry.shot.range = {0, 1};
    return values;
}

std::vector<std::string> names(std::string_view attribute, const AttributeValues& values) {
    return valueNames(attribute, values, utc);
}

// Wraps a filter of one attribute, one operator and its bounds; several bounds or none are
// allowed.
bool holds(const std::string& attribute, FilterPredicate::Op op, std::vector<std::string> bounds,
           const AttributeValues& values) {
    return matches(FilterPredicate(attribute, op, std::move(bounds)), values, utc);
}

TEST(AttributeValuesTest, PictureShapeNamesOrientationAndResolution) {
    struct Case {
        std::int64_t width, height;
        std::string orientation, res;
    };
    // The shorter side decides the resolution, so 1080 x 1920 is still 1080p. A side between two
    // steps takes the lower one: 1000 gives 720p. A square counts as landscape.
    for (const Case& c : std::vector<Case>{{1920, 1080, "landscape", "1080p"},
                                           {1080, 1920, "portrait", "1080p"},
                                           {3840, 2160, "landscape", "4k"},
                                           {1280, 720, "landscape", "720p"},
                                           {640, 480, "landscape", "sd"},
                                           {1000, 1000, "landscape", "720p"},
                                           {2560, 1440, "landscape", "1440p"}}) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        const AttributeValues values = video(c.width, c.height);
        EXPECT_EQ(names("orientation", values), std::vector<std::string>{c.orientation});
        EXPECT_EQ(names("res", values), std::vector<std::string>{c.res});
    }

    // The size and frame rate are still set here, so it is the media kind that silences these
    // attributes.
    AttributeValues audio = video(1920, 1080);
    audio.entry.clip.kind = MediaKind::audio;
    for (const char* attribute : {"orientation", "res", "fps"}) EXPECT_TRUE(names(attribute, audio).empty());
    // A photo keeps its resolution but has no frame rate, even though the field holds 25.
    AttributeValues photo = video(1920, 1080);
    photo.entry.clip.kind = MediaKind::photo;
    EXPECT_EQ(names("res", photo), std::vector<std::string>{"1080p"});
    EXPECT_TRUE(names("fps", photo).empty());
}

TEST(AttributeValuesTest, NamesRoundWhileComparisonsUseTheMeasuredNumber) {
    AttributeValues values = video(1920, 1080);
    values.entry.clip.fps = 29.97;
    // The shot lasts 3.26 s. It is named "3.3", yet fails "at least 3.3" and passes "at most 3.3",
    // since the comparison does not round.
    values.entry.shot.range = {12.0, 15.26};
    EXPECT_EQ(names("fps", values), std::vector<std::string>{"30"});
    EXPECT_TRUE(holds("fps", FilterPredicate::Op::atLeast, {"29.9"}, values));
    // The same holds for the frame rate: 29.97 reads as "30" but is not at least 30.
    EXPECT_FALSE(holds("fps", FilterPredicate::Op::atLeast, {"30"}, values));
    EXPECT_EQ(names("dur", values), std::vector<std::string>{"3.3"});
    EXPECT_FALSE(holds("dur", FilterPredicate::Op::atLeast, {"3.3"}, values));
    EXPECT_TRUE(holds("dur", FilterPredicate::Op::atMost, {"3.3"}, values));
    values.entry.clip.fps = 23.976;
    EXPECT_EQ(names("fps", values), std::vector<std::string>{"24"});
}

TEST(AttributeValuesTest, BandsAreStrictlyBelowTheirBounds) {
    struct Case {
        std::string attribute, key;
        double number;
        std::string name;
    };
    // A number equal to a bound belongs to the band above it: motion 0.019 is static and 0.02 is
    // slow. The second column is the key the number is stored under, which can differ from the
    // attribute, as with bright and luma. Counts are cut and not rounded, so 2.7 faces read as
    // "2".
    for (const Case& c : std::vector<Case>{{"motion", "motion", 0.019, "static"},
                                           {"motion", "motion", 0.02, "slow"},
                                           {"motion", "motion", 0.15, "fast"},
                                           {"bright", "luma", 0.35, "normal"},
                                           {"bright", "luma", 0.7, "bright"},
                                           {"face", "face_size", 0, "none"},
                                           {"face", "face_size", 0.15, "medium"},
                                           {"face", "face_size", 0.35, "closeup"},
                                           {"level", "rms", -38.5, "quiet"},
                                           {"level", "rms", -20, "loud"},
                                           {"focus", "sharpness", 0.02, "sharp"},
                                           {"faces", "faces", 2.7, "2"},
                                           {"speakers", "speakers", 3, "3"}}) {
        SCOPED_TRACE(c.attribute + " " + std::to_string(c.number));
        AttributeValues values = video(1920, 1080);
        values.entry.numeric[c.key] = c.number;
        EXPECT_EQ(names(c.attribute, values), std::vector<std::string>{c.name});
    }
    // Without measurements, faces count as zero and the face size as none. The other attributes
    // stay without a word, so a missing number is not taken for a zero.
    const AttributeValues bare = video(1920, 1080);
    EXPECT_EQ(names("faces", bare), std::vector<std::string>{"0"});
    EXPECT_EQ(names("face", bare), std::vector<std::string>{"none"});
    for (const char* attribute : {"motion", "bright", "focus", "level", "speakers", "sort", "like"})
        EXPECT_TRUE(names(attribute, bare).empty()) << attribute;
}

TEST(AttributeValuesTest, TimeOfDayFollowsTheShotStartInTheUsersZone) {
    struct Case {
        double secondsIntoDay;
        std::string time;
    };
    const double may3 = 1714694400; // 2024-05-03 00:00 UTC
    // The times sit on the borders: 4:59 is night and 5:00 morning, 13:59 is midday and 14:00
    // afternoon.
    for (const Case& c : std::vector<Case>{{4 * 3600 + 59 * 60, "night"},
                                           {5 * 3600, "morning"},
                                           {13 * 3600 + 59 * 60, "midday"},
                                           {14 * 3600, "afternoon"},
                                           {21 * 3600, "night"}}) {
        SCOPED_TRACE(c.time);
        AttributeValues values = video(1920, 1080);
        // The shot starts ten seconds into a clip recorded ten seconds earlier.
        values.entry.clip.recordedAt = Date{may3 + c.secondsIntoDay - 10};
        // The time used is the recording date plus the shot's start. Were the start left out, 5:00
        // would become 4:59:50 and read as night.
        values.entry.shot.range = {10, 12};
        EXPECT_EQ(names("time", values), std::vector<std::string>{c.time});
    }
    EXPECT_EQ(dayKey(Date{may3 + 3600}, utc), "2024-05-03");
    // One in the morning UTC on May 3 is still the evening of May 2 in Los Angeles.
    EXPECT_EQ(dayKey(Date{may3 + 3600}, UserCalendar{"en_US", "America/Los_Angeles"}), "2024-05-02");
    const AttributeValues undated = video(1920, 1080);
    EXPECT_TRUE(names("time", undated).empty());
    // Any real hour is at most 23, so this fails just because the hour is unknown.
    EXPECT_FALSE(holds("hour", FilterPredicate::Op::atMost, {"23"}, undated));
}

TEST(AttributeValuesTest, PredicatesMatchAsEachAttributeAsks) {
    AttributeValues values = video(1920, 1080);
    // The doubled comma leaves an empty part, which must not turn into a name.
    values.entry.text["person"] = "Ana,,Ben";
    values.cameraLabel = "sony fx6";
    values.entry.clip.filename = "A001C003_230501.mov";
    values.tags = {"Sunset"};
    values.entry.numeric["luma"] = 0.5;
    using Op = FilterPredicate::Op;
    struct Case {
        std::string attribute;
        Op op;
        std::vector<std::string> values;
        bool holds;
    };
    // Stored text is lowered before comparing but the bound is not, so "ana" matches and "Ana"
    // does not. Persons and tags need the whole word, a camera matches on part of its label, and a
    // clip on the start of its filename. Not-equals fails as soon as one bound matches; with no
    // bounds it holds, while equals does not. A numeric bound has to be a number from first to
    // last character: "5e-1" counts, while " 0.5", "0.5x" and "nan" do not. Focus was never
    // measured, so neither direction holds.
    for (const Case& c :
         std::vector<Case>{{"person", Op::equals, {"ana"}, true},    {"person", Op::equals, {"an"}, false},
                           {"person", Op::equals, {"Ana"}, false},   {"person", Op::notEquals, {"cy", "ben"}, false},
                           {"camera", Op::equals, {"sony"}, true},   {"clip", Op::equals, {"a001"}, true},
                           {"clip", Op::equals, {"c003"}, false},    {"tag", Op::equals, {"sun"}, false},
                           {"tag", Op::equals, {"sunset"}, true},    {"person", Op::equals, {}, false},
                           {"person", Op::notEquals, {}, true},      {"sort", Op::equals, {"x"}, false},
                           {"sort", Op::notEquals, {"x"}, true},     {"faces", Op::atMost, {"0"}, true},
                           {"faces", Op::atLeast, {"1"}, false},     {"focus", Op::atLeast, {"0"}, false},
                           {"focus", Op::atMost, {"1"}, false},      {"bright", Op::atLeast, {"abc"}, false},
                           {"bright", Op::atLeast, {" 0.5"}, false}, {"bright", Op::atLeast, {"0.5x"}, false},
                           {"bright", Op::atLeast, {""}, false},     {"bright", Op::atLeast, {}, false},
                           {"bright", Op::atLeast, {"5e-1"}, true},  {"bright", Op::atLeast, {"nan"}, false}}) {
        // Some cases have no bounds, so the first one is read after a check for an empty list.
        SCOPED_TRACE(c.attribute + ":" + std::string(toText(c.op)) + (c.values.empty() ? "" : c.values[0]));
        EXPECT_EQ(holds(c.attribute, c.op, c.values, values), c.holds);
    }
    // Names keep the stored spelling, although matching ignores it.
    EXPECT_EQ(names("person", values), (std::vector<std::string>{"Ana", "Ben"}));
}

TEST(AttributeValuesTest, LabelFamiliesJoinTextAndRuleLabels) {
    AttributeValues values = video(1920, 1080);
    values.entry.text["setting"] = "Beach,Park";
    values.entry.text["subject"] = "park";
    values.ruleLabels = {{"setting", "park"}, {"setting", "Garden"}, {"setting", "Beach"}, {"framing", "wide"}};
    // Words from the text come first, then those from rules. The second "Beach" is dropped as an
    // exact repeat, while "park" stays beside "Park" because case counts here. The framing label
    // belongs to another attribute.
    EXPECT_EQ(names("setting", values), (std::vector<std::string>{"Beach", "Park", "park", "Garden"}));
    // Subject comes before setting and framing, so its "park" leads and the same word from the
    // setting rule is not repeated.
    EXPECT_EQ(allValueNames(values), (std::vector<std::string>{"park", "Beach", "Park", "Garden", "wide"}));
}

TEST(AttributeValuesTest, MoveWordsComeFromTheStoredCameraMotion) {
    AttributeValues panning = video(1920, 1080);
    // Assigning the whole map replaces all measurements. Pan is the one movement that stands out,
    // with tilt and zoom at zero.
    panning.entry.numeric = {{"pan", 0.2},     {"tilt", 0},        {"zoom", 0},
                             {"shake", 0.001}, {"move_steps", 20}, {"pan_agree", 1}};
    EXPECT_EQ(names("move", panning), std::vector<std::string>{"pan"});
    EXPECT_TRUE(holds("move", FilterPredicate::Op::equals, {"pan"}, panning));
    EXPECT_FALSE(holds("move", FilterPredicate::Op::equals, {"tilt"}, panning));

    AttributeValues aerial = panning;
    aerial.entry.text["framing"] = "aerial,wide";
    // The motion numbers are the same as above; the aerial framing alone takes the words away.
    EXPECT_TRUE(names("move", aerial).empty());

    // A shot measured before the movement backfill has no words at all.
    EXPECT_TRUE(names("move", video(1920, 1080)).empty());
}

TEST(AttributeValuesTest, FolderWordIsTheParentFolder) {
    // The result is in lower case. Repeated slashes do not count as folders, and a file at the
    // root or an empty path has no parent and gives an empty word.
    EXPECT_EQ(folderWord("/Volumes/Card/Day1/A001.mov"), "day1");
    EXPECT_EQ(folderWord("//Card//A001.mov"), "card");
    EXPECT_EQ(folderWord("/A001.mov"), "");
    EXPECT_EQ(folderWord(""), "");
}

} // namespace
} // namespace tarnix
