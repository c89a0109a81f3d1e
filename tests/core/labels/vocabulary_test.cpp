/*
 * Exercises edits to the label vocabulary and what they set off: validation, undo and redo,
 * relabeling of stored shots, and the scores and previews read from them. The fixture holds one
 * clip of three shots, each embedded along its own axis, so the label a shot should get is known
 * beforehand. Commands act on the studio, and the checks read the store, the undo stack and the
 * recorded timings. Within a test, later expectations build on the state left by earlier calls, so
 * the order of statements matters.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/labels/label_commands.h"
#include "core/labels/label_scores.h"
#include "core/studio/studio_error.h"
#include "store/clips.h"
#include "store/labels.h"
#include "store/shot_text.h"
#include "store/studio_store.h"
#include "store/usage.h"
#include "support/search_studio.h"

namespace tarnix {
namespace {

struct VocabularyTest : ::testing::Test {
    testing::SearchStudio search;
    Studio& studio = search.studio;
    StudioStore& store = search.store;
    // Axis 0 is "beach", 1 "dog", 2 "hello".
    std::vector<ShotID> shots = search.addClip("a.mov", {testing::along(0), testing::along(1), testing::along(2)});

    // Drains the service's queue before reading, so that timings of work still queued are not
    // missed. It asks for at most ten rows, so a count taken from the result is exact only below
    // that. An empty optional is a row stored without a detail, which is not the same as having no
    // row.
    std::vector<std::optional<std::string>> details(std::string_view action) {
        search.service.queue.drain();
        std::vector<std::optional<std::string>> found;
        for (const RecentTiming& row : recentTimings(store, action, 10)) found.push_back(row.detail);
        return found;
    }
    // Looking up with operator[] makes a shot without a stored version read as an empty string
    // instead of failing.
    std::string labelsVersionOf(ShotID shot) { return shotTexts(store, {"labels_version"})["labels_version"][shot]; }
};

TEST_F(VocabularyTest, LabelsThatCannotBeAddedFailBeforeTheCommand) {
    struct Case {
        std::string attribute, value, prompt, error;
    };
    // Names are compared trimmed and without regard to case, so " DOG " clashes with the dog
    // already there. A name of only blanks and a comma counts as empty, as does a blank
    // description. The last row has both texts, yet "mood" is refused with the same sentence.
    const Case cases[] = {
        {"subject", " DOG ", "a hound", "that name is already in the category"},
        {"subject", "sheep", "   ", "a label needs a name and a description"},
        {"subject", " , ", "a sheep", "a label needs a name and a description"},
        {"mood", "calm", "a calm scene", "a label needs a name and a description"},
    };
    for (const Case& c : cases) {
        try {
            addLabel(studio, c.attribute, c.value, c.prompt, std::nullopt, std::nullopt);
            // A call that returns normally has to be reported here, or the case would pass without
            // a check.
            ADD_FAILURE() << c.value << " was added";
        } catch (const StudioError& error) {
            EXPECT_EQ(std::string(error.what()), c.error) << c.value;
        }
    }
    EXPECT_TRUE(details("set_vocabulary").empty());
    EXPECT_TRUE(labels(store, std::nullopt).empty());
    // A preview refuses a taken name as well, whereas a blank description gives it an empty
    // result, not an error.
    EXPECT_THROW(previewLabel(studio, "subject", "Dog", "a hound", std::nullopt, std::nullopt), StudioError);
}

TEST_F(VocabularyTest, OnlyBuiltInPacksAreStored) {
    setLabelPacks(studio, {"wedding", "core", "bogus"}, std::nullopt);
    // The store drops "core" and "bogus", while the recorded detail keeps all three requested
    // names, sorted and joined by plus signs.
    EXPECT_EQ(labelPacks(store, std::nullopt), std::set<std::string>{"wedding"});
    EXPECT_EQ(details("set_vocabulary").front(), "bogus+core+wedding");
    EXPECT_EQ(studio.undoManager.undoActionName(), "Label Packs");
    studio.undoManager.undo();
    EXPECT_TRUE(labelPacks(store, std::nullopt).empty());
}

TEST_F(VocabularyTest, AChangeRelabelsTheShotsAndUndoesWithItsIds) {
    const LabelDefinition added =
        addLabel(studio, "subject", " Sheep,Dog ", "a dog at the beach", 0.5f, search.project);
    // Trimming, lowering the case and turning the comma into a space make "sheep dog", which does
    // not clash with "dog".
    EXPECT_EQ(added.value, "sheep dog");
    ASSERT_TRUE(added.id);
    EXPECT_EQ(studio.undoManager.undoActionName(), "Add Label");
    // A shot's stored version is the stamp of the vocabulary that labeled it. It is read without
    // draining the queue, so relabeling must be done when addLabel returns.
    const std::string version = labelsVersionOf(shots[0]);
    EXPECT_EQ(version, activeVocabulary(studio, search.project).stamp());
    EXPECT_EQ(details("refresh_attributes"), std::vector<std::optional<std::string>>{std::nullopt});

    studio.undoManager.undo();
    EXPECT_TRUE(labels(store, search.project).empty());
    EXPECT_NE(labelsVersionOf(shots[0]), version);
    studio.undoManager.redo();
    ASSERT_EQ(labels(store, search.project).size(), 1u);
    // Redo must bring the label back under its old id, not a new one.
    EXPECT_EQ(labels(store, search.project)[0].id, added.id);
    EXPECT_EQ(labelsVersionOf(shots[0]), version);

    // Switching on a pack label that has no override changes nothing.
    setVocabulary(studio, "subject", "dog", true, std::nullopt, std::nullopt);
    EXPECT_EQ(studio.undoManager.undoActionName(), "Add Label");
    // A pack label cannot be deleted, only switched off.
    const LabelDefinition packLabel = activeVocabulary(studio, std::nullopt).active("subject").front();
    deleteLabel(studio, packLabel, std::nullopt);
    setVocabulary(studio, "subject", packLabel.value, false, std::nullopt, std::nullopt);
    EXPECT_EQ(studio.undoManager.undoActionName(), "Disable Label");
    EXPECT_EQ(details("set_vocabulary").size(), 3u);
}

TEST_F(VocabularyTest, TheLabelerIsKeptUntilTheVocabularyChanges) {
    const auto first = labeler(studio, std::nullopt);
    const std::int64_t embedded = search.words->embedded;
    EXPECT_EQ(labeler(studio, std::nullopt), first);
    // The counter standing still shows that the second call embedded no prompts again.
    EXPECT_EQ(search.words->embedded, embedded);
    addLabel(studio, "subject", "hello", "hello there", std::nullopt, std::nullopt);
    EXPECT_NE(labeler(studio, std::nullopt), first);
}

TEST_F(VocabularyTest, ScoresAndPreviewsReadEveryShotOfTheScope) {
    // Previews count the shots of audio-only clips; scores leave them out.
    search.addClip("voice.wav", {testing::along(0)});
    const ClipID voice = clipsIn(store, search.project).back().id;
    updateClipProbe(store, voice, 100, 0, 0, 0, MediaKind::audio, true, std::nullopt, std::nullopt);
    const LabelPreview preview = previewLabel(studio, "subject", "Seaside", "the beach", std::nullopt, search.project);
    // Four shots are in scope, three of a.mov and one of voice.wav. The two along axis 0 match
    // "the beach", which gives two of four.
    EXPECT_EQ(preview, (LabelPreview{2, 4}));
    EXPECT_EQ(previewLabel(studio, "subject", "x", " ", std::nullopt, std::nullopt), LabelPreview{});
    EXPECT_EQ(previewLabel(studio, "subject", "x", "y", std::nullopt, ProjectID(999)), (LabelPreview{0, 0}));

    const std::optional<CategoryScores> scores = labelScores(studio, "subject", std::nullopt);
    ASSERT_TRUE(scores);
    EXPECT_EQ(scores->cuts.size(), scores->labels.size());
    ASSERT_EQ(scores->rows.size(), 3u);
    EXPECT_EQ(scores->rows[0].clip, "a");
    // Each row holds one probability more than there are labels, so the two lists cannot be walked
    // to the same length.
    EXPECT_EQ(scores->rows[0].probabilities.size(), scores->labels.size() + 1);
    EXPECT_FALSE(labelScores(studio, "mood", std::nullopt));

    const auto explained = explainShot(studio, shots[1]);
    ASSERT_TRUE(explained.contains("subject"));
    EXPECT_EQ(explained.at("subject").front().value, "dog");
    EXPECT_TRUE(explainShot(studio, ShotID(9999)).empty());
}

} // namespace
} // namespace tarnix
