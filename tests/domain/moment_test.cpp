/*
 * Checks the JSON form of a moment's policy, the keys of a project's own moments, and how packs
 * are looked up and merged. The policy tests go through parseJson and writeJson, so they cover the
 * text as well as the values. The pack tests compare the built-in tables with literal names,
 * counts and entries, so an edit to those tables has to be repeated here. The last test calls
 * resolve with several sets of pack ids and checks which chapters come back and in what order the
 * moments follow.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "domain/base/json.h"
#include "domain/coverage/moment_pack.h"

namespace tarnix {
namespace {

// Keeps the order of the moments, so comparing two results checks their sequence as well as their
// content.
std::vector<std::string> keys(const std::vector<Moment>& moments) {
    std::vector<std::string> result;
    for (const auto& moment : moments) result.push_back(moment.key);
    return result;
}

TEST(MomentPolicy, DecodesMissingAndNullKeysAsDefaults) {
    const MomentPolicy standard;
    struct Case {
        const char* text;
        MomentPolicy expected;
    };
    // The expected values list limit, takes, angles, utterance and perSpeaker in that order. A
    // null limit gives the default 6, just as a missing one does, and the unknown key "other" is
    // ignored.
    const Case cases[] = {
        {"{}", standard},
        {R"({"limit":2})", {2, MomentPolicy::Pick::best, MomentPolicy::Pick::best, false, false}},
        {R"({"limit":null,"angles":"all"})", {6, MomentPolicy::Pick::best, MomentPolicy::Pick::all, false, false}},
        {R"({"utterance":true,"other":1})", {6, MomentPolicy::Pick::best, MomentPolicy::Pick::best, true, false}},
    };
    for (const auto& c : cases) EXPECT_EQ(parseJson(c.text).get<MomentPolicy>(), c.expected) << c.text;
}

TEST(MomentPolicy, WrongTypesOrPicksFailTheWholeDecoding) {
    // Nothing is converted to fit: the text "6" is no number, 1 is no boolean, and an array is
    // refused even though it holds no wrong field.
    for (const char* text : {R"({"takes":"every"})", R"({"limit":"6"})", R"({"perSpeaker":1})", "[]"})
        EXPECT_THROW(parseJson(text).get<MomentPolicy>(), DecodingError) << text;
}

TEST(MomentPolicy, StoredTextIsSortedAndReadsBack) {
    EXPECT_EQ(writeJson(nlohmann::json(MomentPolicy())),
              R"({"angles":"best","limit":6,"perSpeaker":false,"takes":"best","utterance":false})");
    // A negative limit survives the round trip, so decoding checks the type of the number but not
    // its range.
    const MomentPolicy odd{-3, MomentPolicy::Pick::all, MomentPolicy::Pick::all, true, true};
    EXPECT_EQ(parseJson(writeJson(nlohmann::json(odd))).get<MomentPolicy>(), odd);
}

TEST(MomentPack, OwnKeysRoundTripOnlyForWholeNumbers) {
    EXPECT_EQ(MomentPack::ownID(42), "own/42");
    EXPECT_EQ(MomentPack::ownID(-7), "own/-7");
    struct Case {
        const char* key;
        std::optional<std::int64_t> expected;
    };
    // Reading is wider than writing: "own/+42" gives 42, although ownID writes no plus sign. The
    // twenty-digit number exceeds the largest 64-bit value, about 9.2e18, and yields nothing
    // instead of being clamped.
    const Case cases[] = {
        {"own/42", 42},
        {"own/+42", 42},
        {"own/-7", -7},
        {"own/", std::nullopt},
        {"own/42a", std::nullopt},
        {"own/99999999999999999999", std::nullopt},
        {"wedding/vows", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MomentPack::ownProject(Moment{c.key, "", "", {}, {}, {}}), c.expected) << c.key;
}

TEST(MomentPack, ValuesCompareEveryField) {
    const Moment own{"own/1", "Vows", "vows", {}, {}, {}};
    Moment packed = own;
    // The key stays "own/1", so the isOwn checks below show that the pack field decides ownership,
    // not the prefix of the key.
    packed.pack = "core";
    EXPECT_NE(own, packed);
    EXPECT_TRUE(own.isOwn());
    EXPECT_FALSE(packed.isOwn());
    EXPECT_NE(std::hash<Moment>{}(own), std::hash<Moment>{}(packed));

    const Chapter morning{"morning", "Morning", {}, {}, 3};
    Chapter busier = morning;
    busier.shots = 4;
    EXPECT_NE(morning, busier);
}

TEST(MomentPack, TablesHoldTheShippedPacks) {
    std::vector<std::string> ids;
    for (const auto& pack : MomentPack::all()) ids.push_back(pack.id);
    EXPECT_EQ(ids,
              (std::vector<std::string>{"wedding", "product", "interview", "event", "commercial", "maker", "core"}));
    EXPECT_EQ(*MomentPack::named("core"), MomentPack::core());
    EXPECT_EQ(MomentPack::named("own"), nullptr);

    const auto& wedding = *MomentPack::named("wedding");
    // Stops the test on a wrong size, because the next check indexes moment 10.
    ASSERT_EQ(wedding.moments.size(), 15u);
    EXPECT_EQ(wedding.moments[10],
              (Moment{"wedding/toasts", "Toasts", "toast speech microphone speech:yes", "reception",
                      MomentPolicy{12, MomentPolicy::Pick::best, MomentPolicy::Pick::best, true, true}, "wedding"}));
    EXPECT_EQ(wedding.chapters[0].signs, (std::vector<std::string>{"activity:\"getting ready\"", "setting:bedroom",
                                                                   "subject:bouquet", "setting:home"}));
    EXPECT_EQ(MomentPack::named("event")->chapters[2].name, "After");
    EXPECT_EQ(MomentPack::named("maker")->moments[0].query, "activity:crafting,sewing,painting,sanding subject:hands");

    std::size_t moments = 0;
    for (const auto& pack : MomentPack::all())
        for (const auto& moment : pack.moments) {
            ++moments;
            EXPECT_EQ(moment.policy.takes, MomentPolicy::Pick::best) << moment.key;
            // Holds in both directions: a moment whose query has speech:yes must ask for
            // utterances, and one without it must not.
            EXPECT_EQ(moment.policy.utterance, moment.query.find("speech:yes") != std::string::npos) << moment.key;
        }
    EXPECT_EQ(moments, 5u + 15u + 5u + 4u + 7u + 4u + 3u);
}

TEST(MomentPack, ResolvesChaptersFromTheFirstChosenPackThatHasThem) {
    const auto coreKeys = keys(MomentPack::core().moments);

    // An empty choice falls back to the core moments. Naming "core" does not add them twice, and
    // the unknown id "nothing" is skipped without an error.
    for (const auto& ids : {std::set<std::string>{}, std::set<std::string>{"core", "nothing"}}) {
        const auto [chapters, moments] = MomentPack::resolve(ids);
        EXPECT_TRUE(chapters.empty());
        EXPECT_EQ(moments, MomentPack::core().moments);
    }

    const auto [weddingChapters, weddingMoments] = MomentPack::resolve({"wedding"});
    EXPECT_EQ(weddingChapters.size(), 4u);
    // The 15 wedding moments are followed by the 5 core ones.
    ASSERT_EQ(weddingMoments.size(), 20u);
    EXPECT_EQ(weddingMoments[5].chapter, "ceremony");

    // The set iterates "event" before "wedding", yet the wedding moments come first, so the order
    // follows the pack table and not the ids. Since the chapters are the wedding's, the event
    // moments at 15 to 21 lose theirs: they would point to chapters that are not in the result.
    const auto [mixedChapters, mixed] = MomentPack::resolve({"event", "wedding"});
    EXPECT_EQ(mixedChapters, MomentPack::named("wedding")->chapters);
    ASSERT_EQ(mixed.size(), 15u + 7u + 5u);
    for (std::size_t i = 0; i < 15; ++i) EXPECT_EQ(mixed[i], MomentPack::named("wedding")->moments[i]);
    for (std::size_t i = 15; i < 22; ++i) {
        EXPECT_EQ(mixed[i].pack, "event");
        EXPECT_EQ(mixed[i].chapter, std::nullopt) << mixed[i].key;
    }
    const auto mixedKeys = keys(mixed);
    EXPECT_EQ(std::vector<std::string>(mixedKeys.begin() + 22, mixedKeys.end()), coreKeys);

    // Product precedes event in the table but brings no chapters, so the event's are used and its
    // moments keep their chapter.
    const auto [eventChapters, withProduct] = MomentPack::resolve({"product", "event"});
    EXPECT_EQ(eventChapters, MomentPack::named("event")->chapters);
    EXPECT_EQ(withProduct[0].key, "product/unboxing");
    EXPECT_EQ(withProduct[5].key, "event/arrivals");
    EXPECT_EQ(withProduct[5].chapter, "arrivals");
    EXPECT_EQ(withProduct.size(), 5u + 7u + 5u);
}

} // namespace
} // namespace tarnix
