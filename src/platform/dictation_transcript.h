#pragma once

#include <string>
#include <string_view>

#include "media/voice_dictation.h"

namespace tarnix {

// Turns a recogniser's results into the updates of one dictation: every
// update carries the whole note so far, the settled words and then the words
// still being revised.
class DictationTranscript {
public:
    // The update for one result, final or provisional.
    DictationUpdate result(std::string_view text, bool isFinal, float level);
    // The last update once the results have ended: the settled words, final,
    // at level 0.
    DictationUpdate end() const { return {committed_, true, 0}; }

private:
    std::string committed_;
};

} // namespace tarnix
