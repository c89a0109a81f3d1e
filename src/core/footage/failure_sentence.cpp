/*
 * Joins the stored error texts of a clip's failed stages and returns the sentence of the first
 * test that matches. The order of the tests ranks the causes: format, full disk, transcription, a
 * single failed stage, then the general sentence.
 */
#include "core/footage/failure_sentence.h"

#include <initializer_list>
#include <string_view>

#include "domain/base/text.h"

namespace tarnix {

namespace {

bool containsAny(std::string_view text, std::initializer_list<std::string_view> parts) {
    for (std::string_view part : parts)
        if (text.find(part) != std::string_view::npos) return true;
    return false;
}

bool onlyStage(const FailedClip& failed, FailedClip::Stage stage) {
    // The size is tested first, so front() is not called on an empty list.
    return failed.stages.size() == 1 && failed.stages.front() == stage;
}

} // namespace

std::string failureSentence(const FailedClip& failed) {
    std::string errors;
    for (FailedClip::Stage stage : failed.stages) {
        const auto found = failed.errors.find(stage);
        // A stage without a stored text adds nothing here but still counts in onlyStage.
        if (found == failed.errors.end()) continue;
        if (!errors.empty()) errors += ' ';
        errors += found->second;
    }
    const std::string& file = failed.clip.filename;
    // The negative numbers are the codes a media framework gives for a
    // format it cannot recognise, parse, decode or encode.
    if (lowercased(errors).find("unsupported") != std::string::npos ||
        containsAny(errors, {"-11828", "-11829", "-11833", "-11834", "No video or audio track"}))
        return "Tarnix can't read " + file + ". The format isn't supported.";
    if (containsAny(errors, {"database or disk is full", "ENOSPC", "No space left"}))
        return "The disk is full. Free some space and try again.";
    // Looks at the start of the joined text only, so the first text that isn't empty decides.
    if (errors.starts_with("speech:"))
        return file + " couldn't be transcribed. Try again when this computer is online.";
    if (onlyStage(failed, FailedClip::Stage::faces)) return "Tarnix couldn't look for faces in " + file + ".";
    if (onlyStage(failed, FailedClip::Stage::audio)) return "Tarnix couldn't read the audio in " + file + ".";
    return "Tarnix couldn't read " + file + ".";
}

} // namespace tarnix
