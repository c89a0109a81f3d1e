/*
 * Chooses one sentence for a failed clip, testing the joined error texts first and the set of
 * failed stages only after them. The first match wins, so an unsupported format is named even when
 * a full disk was also recorded.
 */
#include "core/diagnostics/failure_sentence.h"

#include <array>
#include <filesystem>

#include "domain/base/text.h"

namespace tarnix {

namespace {

bool containsAny(const std::string& text, std::initializer_list<std::string_view> needles) {
    for (std::string_view needle : needles)
        if (text.find(needle) != std::string::npos) return true;
    return false;
}

} // namespace

std::string failureSentence(const FailedClip& failed) {
    const std::string file = std::filesystem::path(failed.clip.path).filename().string();
    std::string errors;
    for (FailedClip::Stage stage : failed.stages)
        if (auto error = failed.errors.find(stage); error != failed.errors.end()) {
            if (!errors.empty()) errors += ' ';
            errors += error->second;
        }
    // "unsupported" is matched in any case, the codes and phrases exactly as written.
    if (lowercased(errors).find("unsupported") != std::string::npos ||
        containsAny(errors, {"-11828", "-11829", "-11833", "-11834", "No video or audio track"}))
        return "Tarnix can't read " + file + ". The format isn't supported.";
    if (containsAny(errors, {"database or disk is full", "ENOSPC", "No space left"}))
        return "The disk is full. Free some space and try again.";
    // This holds only when the first error in stage order is the speech one; a speech error behind
    // another falls through.
    if (errors.starts_with("speech:"))
        return file + " couldn't be transcribed. Try again when this computer is online.";
    // The comparison needs faces to be the sole failed stage; faces together with audio gets the
    // general sentence at the end.
    if (failed.stages == std::vector{FailedClip::Stage::faces})
        return "Tarnix couldn't look for faces in " + file + ".";
    if (failed.stages == std::vector{FailedClip::Stage::audio})
        return "Tarnix couldn't read the audio in " + file + ".";
    return "Tarnix couldn't read " + file + ".";
}

} // namespace tarnix
