/*
 * Checks the sentence shown for a clip that failed, chosen by the first rule that fits the errors
 * of its failed stages. An unsupported format comes before a full disk, then come speech that
 * needs the network and the stages that failed alone, and last the general sentence.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "core/footage/failure_sentence.h"

namespace tarnix {
namespace {

using Stage = FailedClip::Stage;

TEST(FailureSentence, TheFirstMatchingRuleOverTheFailedStagesWins) {
    struct Case {
        const char* name;
        std::vector<Stage> stages;
        std::map<Stage, std::string> errors;
        std::string sentence;
    };
    // Two cases fix the order. An error that names both a full disk and a missing track gives the
    // format sentence. With "boom" from the pictures ahead of "speech: offline", the speech rule
    // no longer applies and the general sentence is used.
    const Case cases[] = {
        {"format, any case",
         {Stage::visual},
         {{Stage::visual, "UNSUPPORTED codec"}},
         "Tarnix can't read A.mov. The format isn't supported."},
        {"format code in a later stage",
         {Stage::visual, Stage::audio},
         {{Stage::visual, "boom"}, {Stage::audio, "error -11829"}},
         "Tarnix can't read A.mov. The format isn't supported."},
        {"format before full disk",
         {Stage::visual},
         {{Stage::visual, "No space left; No video or audio track"}},
         "Tarnix can't read A.mov. The format isn't supported."},
        {"full disk",
         {Stage::faces},
         {{Stage::faces, "database or disk is full"}},
         "The disk is full. Free some space and try again."},
        {"speech needs the network",
         {Stage::audio},
         {{Stage::audio, "speech: offline"}},
         "A.mov couldn't be transcribed. Try again when this computer is online."},
        {"speech only at the start",
         {Stage::visual, Stage::audio},
         {{Stage::visual, "boom"}, {Stage::audio, "speech: offline"}},
         "Tarnix couldn't read A.mov."},
        {"faces alone", {Stage::faces}, {}, "Tarnix couldn't look for faces in A.mov."},
        {"audio alone", {Stage::audio}, {{Stage::audio, "boom"}}, "Tarnix couldn't read the audio in A.mov."},
        {"an error of a stage that did not fail is not read",
         {Stage::faces},
         {{Stage::visual, "unsupported"}},
         "Tarnix couldn't look for faces in A.mov."},
    };
    for (const Case& c : cases) {
        FailedClip failed;
        failed.clip.filename = "A.mov";
        // Stages and errors are set separately because they may disagree: an error stored for a
        // stage that isn't in the list must have no influence, and a failed stage may have no
        // error text.
        failed.stages = c.stages;
        failed.errors = c.errors;
        EXPECT_EQ(failureSentence(failed), c.sentence) << c.name;
    }
}

} // namespace
} // namespace tarnix
