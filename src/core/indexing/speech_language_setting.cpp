/*
 * Reads and changes the speech language at studio or project level and counts the clips a change
 * would affect. A change runs as one command that checks the language, stores it, posts its
 * preparation to the main queue and, if asked, sends clips through audio again. The count resolves
 * each project's language before and after the change, from its own setting, then the studio's,
 * then auto, and compares the two.
 */
#include "core/indexing/speech_language_setting.h"

#include <algorithm>
#include <exception>

#include "core/studio/command_runner.h"
#include "core/studio/studio.h"
#include "domain/base/dropped_failure.h"
#include "media/audio_analyzer.h"
#include "store/clips.h"
#include "store/projects.h"
#include "store/settings.h"

namespace tarnix {

namespace {

const std::string autoLanguage{SpeechLanguage::autoLanguage};

std::vector<SpeechLanguageOption> offered(const Studio& studio) {
    return studio.adapters.audio ? studio.adapters.audio->speechLanguages() : std::vector<SpeechLanguageOption>{};
}

bool isOffered(const std::vector<SpeechLanguageOption>& options, const std::string& language) {
    return std::any_of(options.begin(), options.end(),
                       [&](const SpeechLanguageOption& option) { return option.id == language; });
}

// Making a language usable may take long and may fail; the setting stands
// either way, so it runs after the command on the main queue.
void prepareLater(Studio& studio, const std::string& language) {
    // Collected before posting and after the caller stored the new setting, so the task on the
    // main queue works from this copy and does not read the store.
    const std::set<std::string> keeping = speechLanguagesInUse(*studio.store);
    studio.mainQueue.post([audio = studio.adapters.audio, language, keeping] {
        dropFailure("prepare a speech language", [&] { audio->prepareLanguage(language, keeping); });
    });
}

} // namespace

SpeechLanguageSetting speechLanguage(Studio& studio, std::optional<ProjectID> project) {
    SpeechLanguageSetting setting;
    setting.own = speechLanguage(*studio.store, project);
    setting.effective = project ? effectiveSpeechLanguage(*studio.store, *project) : setting.own.value_or(autoLanguage);
    setting.options = offered(studio);
    // Auto is never appended as unsupported. Without an audio analyzer the offered list is empty,
    // so any other effective language ends up as its single entry.
    if (setting.effective != autoLanguage && !isOffered(setting.options, setting.effective))
        setting.options.push_back({setting.effective, SpeechLanguage::displayName(setting.effective),
                                   SpeechLanguageOption::Status::unsupported});
    return setting;
}

Reindexed setSpeechLanguage(Studio& studio, std::optional<ProjectID> project,
                            const std::optional<std::string>& language, bool reindexAudioNow) {
    return runCommand(studio, "set_speech_language", language.value_or("none"), [&] {
        const bool chosen = language && *language != autoLanguage;
        if (chosen && !isOffered(offered(studio), *language)) throw SpeechLanguageError::unknownLanguage(*language);
        setSpeechLanguage(*studio.store, language, project);
        // prepareLater's task calls through the analyzer unchecked, so there must be one; clearing
        // the setting or choosing auto prepares nothing.
        if (chosen && studio.adapters.audio) prepareLater(studio, *language);
        if (!reindexAudioNow) return Reindexed{};
        if (project) return reindexAudio(studio, *project);
        // A project with a stored language, even auto, does not follow the studio and is left out.
        std::vector<ProjectID> following;
        for (const Project& each : projects(*studio.store))
            if (!speechLanguage(*studio.store, each.id)) following.push_back(each.id);
        Reindexed total;
        for (ProjectID each : following) {
            const Reindexed one = reindexAudio(studio, each);
            total.queued += one.queued;
            total.busy += one.busy;
        }
        return total;
    });
}

std::int64_t clipsTranscribedDifferently(Studio& studio, std::optional<ProjectID> project,
                                         const std::optional<std::string>& language) {
    const std::optional<std::string> studioSetting = speechLanguage(*studio.store);
    std::int64_t count = 0;
    for (const Project& each : projects(*studio.store)) {
        if (project && each.id != *project) continue;
        const std::optional<std::string> own = speechLanguage(*studio.store, each.id);
        const std::string now = own.value_or(studioSetting.value_or(autoLanguage));
        // With the studio on "de", clearing a project's own "fr" compares "fr" with "de", so its
        // clips count. Clearing the studio's "de" instead leaves that project at "fr" on both
        // sides, and it is skipped.
        const std::string after = project ? language.value_or(studioSetting.value_or(autoLanguage))
                                          : own.value_or(language.value_or(autoLanguage));
        if (now == after) continue;
        for (const Clip& clip : clipsIn(*studio.store, each.id))
            if (clip.hasAudio && clip.audioState == IndexState::indexed) ++count;
    }
    return count;
}

} // namespace tarnix
