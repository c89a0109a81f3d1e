/*
 * Pins how the core pack, the chosen packs and the stored rows merge into one label list, and the
 * stamp that fingerprints its active part. Pack labels come first; a row matching one by attribute
 * and value adjusts that label, and a row with a new key follows as an own label. The tests build
 * up from text cleaning and completeness, through the category and pack tables, to the merged
 * vocabulary. Counts and the stamp are literals, so an edit to the core labels has to be carried
 * into several tests.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "domain/labels/label_category.h"
#include "domain/labels/label_pack.h"
#include "domain/labels/label_vocabulary.h"

namespace tarnix {
namespace {

// Builds a row as an editor's own label: no pack is set, so isCustom() holds until a test assigns
// one. The fixed creation time keeps rows reproducible.
LabelDefinition ownRow(std::int64_t id, std::string attribute, std::string value, std::string prompt) {
    LabelDefinition row;
    row.id = LabelID(id);
    row.attribute = std::move(attribute);
    row.value = std::move(value);
    row.prompt = std::move(prompt);
    row.createdAt = Date{1700000000};
    return row;
}

// Returns a copy because callers pass temporaries such as vocabulary.known(); a pointer into that
// list would dangle once the call's statement ended.
std::optional<LabelDefinition> find(const std::vector<LabelDefinition>& labels, std::string_view attribute,
                                    std::string_view value) {
    const auto found = std::find_if(labels.begin(), labels.end(), [&](const LabelDefinition& label) {
        return label.attribute == attribute && label.value == value;
    });
    if (found == labels.end()) return std::nullopt;
    return *found;
}

TEST(LabelText, NormalForm) {
    struct Case {
        const char* text;
        const char* normal;
    };
    // Commas count as white space, runs shrink to one space and the ends are trimmed. In "Beach,\n
    // Sunset" the comma, line break and space form one run, giving "beach sunset". Lower-casing
    // reaches past ASCII, as É shows.
    const Case cases[] = {
        {"  Getting,Ready ", "getting ready"},
        {"BEST\tMAN", "best man"},
        {", ,", ""},
        {"Beach,\n Sunset", "beach sunset"},
        {"Caf\u00e9 Owner", "caf\u00e9 owner"},
        {"\u00c9T\u00c9\u00a0\u2003JOUR", "\u00e9t\u00e9 jour"}, // no-break and em spaces split too
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(LabelDefinition::clean(c.text), c.normal) << c.text;
}

TEST(LabelDefinition, Completeness) {
    const LabelDefinition good = ownRow(1, "setting", "rooftop", "a rooftop terrace");
    EXPECT_TRUE(good.isComplete());
    LabelDefinition label = good;
    // A threshold above 1 does not make a label incomplete.
    label.threshold = 1.5f;
    EXPECT_TRUE(label.isComplete());
    label = good;
    // Separators alone clean down to an empty value, which makes the label incomplete.
    label.value = " , ,";
    EXPECT_FALSE(label.isComplete());
    label = good;
    label.prompt = " \t ";
    EXPECT_FALSE(label.isComplete());
    label = good;
    // A lone line break passes as a prompt although spaces and tabs do not, so the prompt check
    // follows a narrower idea of blank than clean() does.
    label.prompt = "\n";
    EXPECT_TRUE(label.isComplete());
    // The attribute must match a category name exactly: neither case nor a trailing space is
    // forgiven, and "sound" names no category.
    for (const char* attribute : {"Setting", "setting ", "sound"}) {
        label = good;
        label.attribute = attribute;
        EXPECT_FALSE(label.isComplete()) << attribute;
    }
}

TEST(LabelDefinition, EqualityIgnoresCreationTime) {
    LabelDefinition a = ownRow(1, "subject", "dog", "a dog");
    LabelDefinition b = a;
    b.createdAt = Date{5};
    EXPECT_EQ(a, b);
    // Equal labels must hash alike, so the hash has to leave out the creation time just as
    // equality does.
    EXPECT_EQ(std::hash<LabelDefinition>{}(a), std::hash<LabelDefinition>{}(b));
    b.threshold = 0.4f;
    EXPECT_NE(a, b);
    b = a;
    // The pack takes part in equality and also decides isCustom().
    b.pack = "core";
    EXPECT_NE(a, b);
    EXPECT_TRUE(a.isCustom());
    EXPECT_FALSE(b.isCustom());
}

TEST(LabelCategory, Table) {
    const auto& all = LabelCategory::all();
    ASSERT_EQ(all.size(), 4u);
    // This limit and threshold reappear in the stamp as "subject|3|0.18|...", so changing them
    // here changes every vocabulary's stamp.
    EXPECT_EQ(all[0].attribute, "subject");
    EXPECT_EQ(all[0].limit, 3);
    EXPECT_EQ(all[0].threshold, 0.18f);
    EXPECT_EQ(all[3].nulls.size(), 4u);
    EXPECT_EQ(LabelCategory::named("framing")->name, "Framing");
    EXPECT_FALSE(LabelCategory::named("Framing"));
    EXPECT_FALSE(LabelCategory::named("time"));
}

TEST(LabelPack, BuiltInPacks) {
    const auto& all = LabelPack::all();
    ASSERT_EQ(all.size(), 7u);
    // Comparing addresses shows that core() refers to the table's first entry, not to a copy of
    // it.
    EXPECT_EQ(&LabelPack::core(), &all[0]);
    const auto optional = LabelPack::optional();
    ASSERT_EQ(optional.size(), 6u);
    struct Case {
        const char* id;
        const char* name;
        std::size_t rows;
    };
    const Case cases[] = {{"core", "Core", 63},
                          {"wedding", "Weddings", 11},
                          {"product", "Product & Review", 9},
                          {"interview", "Interview & Doc", 7},
                          {"event", "Events & Performance", 8},
                          {"commercial", "Commercial", 6},
                          {"maker", "Making & Craft", 8}};
    for (std::size_t i = 0; i < all.size(); ++i) {
        EXPECT_EQ(all[i].id, cases[i].id);
        EXPECT_EQ(all[i].name, cases[i].name);
        EXPECT_EQ(all[i].labels.size(), cases[i].rows) << cases[i].id;
        for (const auto& label : all[i].labels) {
            EXPECT_EQ(label.pack, all[i].id);
            // Pack labels carry no id, threshold or creation time. An id or threshold on a known
            // pack label therefore came from a stored row.
            EXPECT_TRUE(label.enabled && !label.id && !label.threshold && !label.createdAt);
            EXPECT_TRUE(label.isComplete()) << label.value;
        }
    }
    EXPECT_EQ(all[0].labels[6].prompt, "a person's hands");
    EXPECT_EQ(all[2].detail, "Unboxing, demos, desk shots.");
    EXPECT_EQ(LabelPack::named("maker")->labels.back().prompt, "a person sanding or cutting wood");
    EXPECT_FALSE(LabelPack::named("Maker"));
}

TEST(LabelVocabulary, EmptyVocabularyIsTheCorePack) {
    const LabelVocabulary vocabulary;
    const auto known = vocabulary.known();
    // Vectors compare element by element, so this fixes the order of the core labels as well as
    // their content.
    EXPECT_EQ(known, LabelPack::core().labels);
    EXPECT_EQ(vocabulary.active(), known);
    EXPECT_EQ(vocabulary.active("framing").size(), 8u);
    EXPECT_EQ(vocabulary.stamp(), "29LH6TEUWTSIZ");
    // Ids naming no pack and "core" itself change nothing.
    EXPECT_EQ((LabelVocabulary{{"core", "nonesuch"}, {}}).stamp(), "29LH6TEUWTSIZ");
}

TEST(LabelVocabulary, FingerprintIsFnvWithItsOwnMultiplier) {
    EXPECT_EQ(LabelVocabulary::fingerprint({"abc"}), 0xCB792B83EE0763BCULL);
    // With no texts to mix in, the result is the hash's starting value.
    EXPECT_EQ(LabelVocabulary::fingerprint({}), 0xCBF29CE484222325ULL);
    // The boundary between texts counts, so characters cannot move from one text to its neighbour
    // without changing the fingerprint.
    EXPECT_NE(LabelVocabulary::fingerprint({"ab", "c"}), LabelVocabulary::fingerprint({"abc"}));
}

TEST(LabelVocabulary, SharedPackKeyComesFromTheFirstPack) {
    const LabelVocabulary vocabulary{{"event", "interview"}, {}};
    const auto known = vocabulary.known();
    // 63 core, 7 interview and 8 event labels make 78, less one because both optional packs hold
    // the activity "speech": 77.
    EXPECT_EQ(known.size(), 63u + 7 + 8 - 1);
    EXPECT_EQ(std::count_if(known.begin(), known.end(), [](const auto& l) { return l.value == "speech"; }), 1);
    EXPECT_EQ(find(known, "activity", "speech")->pack, "interview");
    // The key is attribute and value together, so "car" can stand once as a subject and once as a
    // setting without either hiding the other.
    EXPECT_TRUE(find(known, "subject", "car"));
    EXPECT_TRUE(find(known, "setting", "car"));
    // Packs follow the table's order, not the order they were chosen in.
    EXPECT_EQ(known[63].pack, "interview");
    EXPECT_NE(vocabulary.stamp(), LabelVocabulary{}.stamp());
}

TEST(LabelVocabulary, OverridesAdjustPackLabels) {
    // The blank prompt matters: the merged label takes its id, enabled flag and threshold from
    // this row, while prompt and pack stay those of the core label.
    LabelDefinition off = ownRow(9, "subject", "dog", "  ");
    off.enabled = false;
    off.threshold = 0.4f;
    LabelVocabulary vocabulary{{}, {off}};
    std::optional<LabelDefinition> dog = find(vocabulary.known(), "subject", "dog");
    ASSERT_TRUE(dog);
    EXPECT_EQ(dog->id, LabelID(9));
    EXPECT_FALSE(dog->enabled);
    EXPECT_EQ(dog->threshold, 0.4f);
    EXPECT_EQ(dog->prompt, "a dog");
    EXPECT_EQ(dog->pack, "core");
    EXPECT_EQ(vocabulary.known().size(), 63u);
    EXPECT_FALSE(find(vocabulary.active(), "subject", "dog"));
    // The core pack has 23 subjects; switching off "dog" leaves 22 active.
    EXPECT_EQ(vocabulary.active("subject").size(), 22u);
    EXPECT_NE(vocabulary.stamp(), LabelVocabulary{}.stamp());
    // A disabled label still claims its value, because claims looks at known labels and not just
    // active ones.
    EXPECT_TRUE(vocabulary.claims("dog", "subject"));

    // Without a threshold of its own the pack label keeps none; the later
    // of two overrides wins.
    LabelDefinition plain = ownRow(10, "subject", "dog", "");
    plain.enabled = true;
    vocabulary.rows = {off, plain};
    dog = find(vocabulary.known(), "subject", "dog");
    EXPECT_EQ(dog->id, LabelID(10));
    EXPECT_TRUE(dog->enabled);
    EXPECT_FALSE(dog->threshold);
    // Re-enabled without a threshold: the stamp is the plain one again.
    EXPECT_EQ(vocabulary.stamp(), "29LH6TEUWTSIZ");

    // An override of a pack that is not chosen changes nothing.
    vocabulary.rows = {ownRow(11, "subject", "bride", "")};
    EXPECT_EQ(vocabulary.known(), LabelPack::core().labels);
}

TEST(LabelVocabulary, OwnLabelsFollowPackLabels) {
    // The first row meets the core key subject/dog and becomes an override whose prompt is
    // ignored. The second is new, and the third repeats the second's key and is dropped, so 63 + 1
    // = 64 labels are known.
    const LabelVocabulary vocabulary{{},
                                     {ownRow(1, "subject", "dog", "a big dog"),
                                      ownRow(2, "setting", "rooftop", "a rooftop terrace"),
                                      ownRow(3, "setting", "rooftop", "a flat roof")}};
    const auto known = vocabulary.known();
    ASSERT_EQ(known.size(), 64u);
    EXPECT_EQ(find(known, "subject", "dog")->prompt, "a dog");
    // Among own labels with the same key the first row wins, the reverse of overrides, where the
    // last one does.
    EXPECT_EQ(known.back().id, LabelID(2));
    EXPECT_EQ(known.back().prompt, "a rooftop terrace");

    LabelDefinition disabled = ownRow(4, "setting", "attic", "an attic");
    disabled.enabled = false;
    const LabelVocabulary withDisabled{{}, {disabled}};
    // known() keeps the disabled label, 63 + 1 = 64, while active() leaves it out.
    EXPECT_EQ(withDisabled.known().size(), 64u);
    EXPECT_EQ(withDisabled.active().size(), 63u);
    // Disabled labels, ids and creation times stay out of the stamp.
    EXPECT_EQ(withDisabled.stamp(), "29LH6TEUWTSIZ");
    EXPECT_TRUE(withDisabled.claims("Attic", "setting"));
}

TEST(LabelVocabulary, StampLinesCarryThresholds) {
    // The stamp is a function of the sorted lines of the active labels: an
    // own label with threshold 1 enters as "...|1.0", one of 0.25 as "...|0.25".
    const auto stampOf = [](std::optional<float> threshold) {
        LabelDefinition row = ownRow(1, "setting", "rooftop", "a rooftop terrace");
        row.threshold = threshold;
        return LabelVocabulary{{}, {row}}.stamp();
    };
    // Rebuilds the fingerprint by hand from its input texts: a scheme tag, one line per category
    // with its limit, threshold and null prompts joined by "~", then the label lines. A changed
    // separator or field order in the real stamp shows up here.
    const auto expected = [](std::string_view thresholdText) {
        std::vector<std::string> texts{"scheme2",
                                       "subject|3|0.18|something else~an empty scene with nothing in particular in "
                                       "it~a blurred or featureless frame",
                                       "setting|1|0.3|somewhere else~a place that is none of these~a close-up with no "
                                       "visible surroundings~a blurred or featureless frame",
                                       "framing|1|0.3|a shot framed some other way~a blurred or featureless frame",
                                       "activity|1|0.3|nothing in particular happening~a still scene with nobody in "
                                       "it~a person doing something else~a blurred or featureless frame"};
        std::vector<std::string> lines;
        // Core labels have no threshold, so each line ends with an empty field after its last bar.
        for (const auto& label : LabelPack::core().labels)
            lines.push_back(label.attribute + "|" + label.value + "|" + label.prompt + "|");
        lines.push_back("setting|rooftop|a rooftop terrace|" + std::string(thresholdText));
        // Sorting covers the label lines alone; the scheme tag and category lines keep their fixed
        // places in front. This is why label order does not affect the stamp.
        std::sort(lines.begin(), lines.end());
        texts.insert(texts.end(), lines.begin(), lines.end());
        return LabelVocabulary::fingerprint(texts);
    };
    // Digits are put in at the front, so the most significant ends up first: 71 gives Z for 35,
    // then 1, hence "1Z". The do loop runs once even for zero and yields "0".
    const auto base36 = [](std::uint64_t n) {
        std::string out;
        do {
            out.insert(out.begin(), "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ"[n % 36]);
            n /= 36;
        } while (n);
        return out;
    };
    EXPECT_EQ(stampOf(std::nullopt), base36(expected("")));
    EXPECT_EQ(stampOf(1.0f), base36(expected("1.0")));
    EXPECT_EQ(stampOf(0.25f), base36(expected("0.25")));
    // The threshold is printed as the shortest text for a float. Widened to double first, 0.18f
    // would read 0.18000000715 and so on, and the stamp would differ.
    EXPECT_EQ(stampOf(0.18f), base36(expected("0.18")));
    EXPECT_EQ(stampOf(0.00001f), base36(expected("1e-05")));
}

TEST(LabelVocabulary, ClaimsNormaliseTheValueOnly) {
    const LabelVocabulary vocabulary;
    EXPECT_TRUE(vocabulary.claims("  Dog, ", "subject"));
    EXPECT_FALSE(vocabulary.claims("dog", "Subject"));
    EXPECT_FALSE(vocabulary.claims("dog", "setting"));
    // "getting ready" belongs to the wedding pack, so the claim holds here because that pack is
    // chosen.
    EXPECT_TRUE((LabelVocabulary{{"wedding"}, {}}).claims("Getting,Ready", "activity"));
}

TEST(LabelVocabulary, EqualityIgnoresPackOrderButNotRowOrder) {
    const LabelDefinition a = ownRow(1, "subject", "kite", "a kite");
    const LabelDefinition b = ownRow(2, "subject", "drone", "a drone");
    // Chosen packs compare without regard to order because known() lists them in table order
    // anyway. Row order counts, since it decides which of two rows with the same key wins.
    const LabelVocabulary one{{"event", "maker"}, {a, b}};
    const LabelVocabulary two{{"maker", "event"}, {a, b}};
    EXPECT_EQ(one, two);
    EXPECT_EQ(std::hash<LabelVocabulary>{}(one), std::hash<LabelVocabulary>{}(two));
    EXPECT_NE(one, (LabelVocabulary{{"event", "maker"}, {b, a}}));
    EXPECT_NE(one, (LabelVocabulary{{"event"}, {a, b}}));
}

} // namespace
} // namespace tarnix
