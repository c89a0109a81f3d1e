#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/indexing/reindexing.h"
#include "domain/base/id.h"
#include "media/speech_language.h"

namespace tarnix {

class Studio;

// The language speech is transcribed in, at one level: the studio's, or a
// project's, which goes before the studio's. With neither, "auto" lets the
// recogniser choose.
struct SpeechLanguageSetting {
    // None when the level follows the one above.
    std::optional<std::string> own;
    std::string effective;
    // What this computer offers, and last the level's language when it is
    // not offered.
    std::vector<SpeechLanguageOption> options;

    bool operator==(const SpeechLanguageSetting&) const = default;
};

// No project is the studio level.
SpeechLanguageSetting speechLanguage(Studio& studio, std::optional<ProjectID> project);

// The command "set_speech_language". No language follows the level above.
// A language this computer does not offer (any but "auto" without an audio
// analyzer) is refused before anything is stored. With reindexAudio the
// clips of the affected projects go back to the audio stage: the project,
// or for the studio every project without a language of its own.
Reindexed setSpeechLanguage(Studio& studio, std::optional<ProjectID> project,
                            const std::optional<std::string>& language, bool reindexAudio);

// How many transcribed clips with sound the change would transcribe in
// another language, so that the caller can ask first.
std::int64_t clipsTranscribedDifferently(Studio& studio, std::optional<ProjectID> project,
                                         const std::optional<std::string>& language);

} // namespace tarnix
