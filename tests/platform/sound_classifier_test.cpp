/*
 * Follows a sound from classified windows to finished events. The first tests feed hand-written
 * values to windowEvents, which turns one window's classifications into events, and to
 * mergedEvents, which joins the events of neighbouring windows. The later ones run the whole
 * analyzer over short files made on the spot and check label, confidence, range and clip.
 */
#include <gtest/gtest.h>

#include "media/pcm_audio.h"
#include "platform/audio_fixture.h"
#include "platform/pocket_sphinx_audio_analyzer.h"
#include "platform/sound_classifier.h"
#include "support/temp_dir.h"

namespace tarnix {
namespace {

const ClipID classifiedClip{7};

SoundEvent event(double start, double end, const char* label, double confidence) {
    return {classifiedClip, {start, end}, label, confidence};
}

TEST(SoundEvents, OneLabelInConsecutiveWindowsMergesIntoOneEvent) {
    // Each window of 1.5 s starts 0.75 s after the one before, so neighbours overlap by half. The
    // result runs from the first start to the last end and keeps the highest confidence, 0.9, not
    // the latest.
    const std::vector<SoundEvent> windows{event(0, 1.5, "music", 0.7), event(0.75, 2.25, "music", 0.9),
                                          event(1.5, 3, "music", 0.65)};
    EXPECT_EQ(mergedEvents(windows), (std::vector<SoundEvent>{event(0, 3, "music", 0.9)}));
}

TEST(SoundEvents, MergesOnlyIntoTheLastEventOfTheSameLabel) {
    struct Case {
        const char* name;
        std::vector<SoundEvent> events;
        std::vector<SoundEvent> merged;
    };
    // In the first case the two speech events overlap, but music lies between them, so they stay
    // apart: an event is compared with the last one of the result, whatever its label. The gap of
    // 0.1 s is a delicate edge: in doubles 1.1 - 1 comes out slightly above 0.1, while 1 + 0.1
    // equals 1.1, so rewriting the comparison can break this case.
    const Case cases[] = {
        {"two labels alternate and none merge",
         {event(0, 1.5, "speech", 0.8), event(0, 1.5, "music", 0.7), event(0.75, 2.25, "speech", 0.8),
          event(0.75, 2.25, "music", 0.7)},
         {event(0, 1.5, "speech", 0.8), event(0, 1.5, "music", 0.7), event(0.75, 2.25, "speech", 0.8),
          event(0.75, 2.25, "music", 0.7)}},
        {"a gap of 0.1 s still merges",
         {event(0, 1, "dog", 0.6), event(1.1, 2, "dog", 0.7)},
         {event(0, 2, "dog", 0.7)}},
        {"a longer gap keeps them apart",
         {event(0, 1, "dog", 0.6), event(1.2, 2, "dog", 0.7)},
         {event(0, 1, "dog", 0.6), event(1.2, 2, "dog", 0.7)}},
        {"sorted by start first",
         {event(3, 4, "rain", 0.6), event(0, 1.5, "rain", 0.9)},
         {event(0, 1.5, "rain", 0.9), event(3, 4, "rain", 0.6)}},
        {"a contained event keeps the longer end",
         {event(0, 3, "wind", 0.6), event(1, 2, "wind", 0.8)},
         {event(0, 3, "wind", 0.8)}},
        {"nothing", {}, {}},
    };
    for (const Case& c : cases) EXPECT_EQ(mergedEvents(c.events), c.merged) << c.name;
}

TEST(SoundEvents, OnlyTheFirstThreeConfidentMappedClassificationsCount) {
    // The places are counted in list order before anything is filtered: "unknown_thing" has no
    // label yet uses up the second place, so "speech" in the fourth is ignored despite its 0.99.
    // "engine" at exactly 0.6 still counts.
    const ClassifiedWindow window{{0, 1.5},
                                  {{"clapping", 0.9}, {"unknown_thing", 0.95}, {"engine", 0.6}, {"speech", 0.99}}};
    EXPECT_EQ(windowEvents(window, classifiedClip),
              (std::vector<SoundEvent>{event(0, 1.5, "applause", 0.9), event(0, 1.5, "traffic", 0.6)}));
    const ClassifiedWindow unsure{{0, 1.5}, {{"music", 0.59}}};
    EXPECT_TRUE(windowEvents(unsure, classifiedClip).empty());
    EXPECT_EQ(soundLabel("car_horn"), "traffic");
    EXPECT_EQ(soundLabel("violin_fiddle"), "strings");
    // The lookup is exact, so a trailing space makes even a known word unknown.
    EXPECT_EQ(soundLabel("applause "), std::nullopt);
}

// The labels the rules can hear, over whole files made at test time.
TEST(SoundClassifier, HearsSilenceSpeechAndMusicAndNothingInNoise) {
    testing::TempDir dir;
    const PocketSphinxAudioAnalyzer analyzer{SpeechLocales({})};
    struct Case {
        const char* name;
        bool made;
        const char* label; // the only label expected; none for nothing
    };
    const auto file = [&](const char* name) { return dir / (std::string(name) + ".caf"); };
    // Filling this table makes the files; each result is kept in made and asserted in the loop, so
    // a failed tool is not taken for a wrong label. The music is a chord of three sines mixed into
    // one channel.
    const Case cases[] = {
        {"silence", testing::makeSound(file("silence"), "trim 0 3"), "silence"},
        {"speech",
         testing::makeSpeech(file("speech"),
                             "Good morning everyone. Today we are filming the opening scene by the river."),
         "speech"},
        {"music", testing::makeSound(file("music"), "synth 3 sine 262 sine 330 sine 392 remix - gain -6"), "music"},
        {"noise", testing::makeSound(file("noise"), "synth 3 whitenoise vol 0.3"), nullptr},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(c.made) << c.name;
        const std::vector<SoundEvent> events = analyzer.classifySounds(file(c.name), classifiedClip);
        if (c.label == nullptr) {
            // The message is evaluated only if the expectation fails, and then the list has a
            // front element.
            EXPECT_TRUE(events.empty()) << c.name << " heard as " << events.front().label;
            continue;
        }
        ASSERT_FALSE(events.empty()) << c.name;
        for (const SoundEvent& heard : events) {
            EXPECT_EQ(heard.label, c.label) << c.name << " at " << heard.range.start;
            EXPECT_GE(heard.confidence, 0.6) << c.name;
            EXPECT_LE(heard.confidence, 1.0) << c.name;
            EXPECT_EQ(heard.clipID, classifiedClip);
        }
    }
}

TEST(SoundClassifier, ASteadySoundIsOneEventOverTheWholeFile) {
    testing::TempDir dir;
    ASSERT_TRUE(testing::makeSound(dir / "silence.caf", "trim 0 3"));
    const PocketSphinxAudioAnalyzer analyzer{SpeechLocales({})};
    // The overlapping windows have to merge into a single event, and its end has to be the end of
    // the file at 3 s exactly, as the ranges are compared for equality.
    EXPECT_EQ(analyzer.classifySounds(dir / "silence.caf", classifiedClip),
              (std::vector<SoundEvent>{event(0, 3, "silence", 1)}));
}

} // namespace
} // namespace tarnix
