/*
 * Lets a client dictate a note by separate calls: one starts listening, others poll the words so
 * far, and a last one finishes or cancels. The words pass between these calls through the studio's
 * voiceNote state, not through the handlers, which keep nothing themselves. A callback on the
 * stream empties it as updates arrive and cancels the note if the dictation fails. The remaining
 * handlers list the microphones and choose one.
 */
#include "serve/tools/voice_tools.h"

#include "core/stacks/voice_note_state.h"
#include "core/stacks/voice_notes.h"
#include "core/studio/studio.h"
#include "serve/mcp_tools.h"

namespace tarnix::MCPTools {

namespace {

// The studio keeps the words for voice_note_status; reading the stream only
// keeps it from holding them, and a failed dictation ends the note.
void drainVoiceNote(VoiceNoteStream& stream, Studio& studio) {
    // The stream is emptied before its end is tested, so updates still waiting are taken off
    // first.
    while (stream.next()) {}
    // Both tests are needed: a stream that ended without a failure is a normal finish and must not
    // cancel the note.
    if (stream.ended() && stream.failure()) cancelVoiceNote(studio);
}

nlohmann::json startVoiceNoteTool(const nlohmann::json& arguments, Studio& studio) {
    const std::shared_ptr<VoiceNoteStream> stream =
        startVoiceNote(studio, optionalID<ProjectID>(arguments, "project", studio));
    // The note's task owns the stream's calls and clears them when the note
    // ends, so holding the studio here is safe.
    stream->onChange = [&studio](VoiceNoteStream& changed) { drainVoiceNote(changed, studio); };
    return ok();
}

nlohmann::json voiceNoteStatusTool(const nlohmann::json&, Studio& studio) {
    // Before the first update there is nothing to read, so the answer falls back to empty text,
    // isFinal false and level 0. The reference looks straight at the studio's state and is used
    // only within this call.
    const std::optional<DictationUpdate>& update = studio.voiceNote.voiceUpdate;
    return {{"listening", isTakingVoiceNote(studio)},
            {"text", update ? update->text : ""},
            {"isFinal", update && update->isFinal},
            {"level", update ? static_cast<double>(update->level) : 0.0}};
}

nlohmann::json finishVoiceNoteTool(const nlohmann::json& arguments, Studio& studio) {
    const ShotID shot = requiredID<ShotID>(arguments, "shot", studio);
    const double start = requiredNumber(arguments, "start");
    const double end = requiredNumber(arguments, "end");
    const std::optional<Annotation> note = finishVoiceNote(studio, shot, TimeRange{start, end});
    // Finishing may yield no note. That is answered with a null annotation and empty text, not as
    // an error, so a client must check for null before using the id.
    if (!note) return {{"annotation", nullptr}, {"text", ""}};
    return {{"annotation", note->id.raw}, {"text", note->text}};
}

nlohmann::json cancelVoiceNoteTool(const nlohmann::json&, Studio& studio) {
    cancelVoiceNote(studio);
    return ok();
}

nlohmann::json audioInputsTool(const nlohmann::json&, Studio& studio) {
    const AudioInputChoice choice = audioInputs(studio);
    nlohmann::json inputs = nlohmann::json::array();
    // With no choice made, chosen is false for all the inputs, because an empty optional equals no
    // id. isDefault is reported apart from it, so a client can tell the default input from a
    // chosen one.
    for (const AudioInput& input : choice.inputs)
        inputs.push_back({{"id", input.id},
                          {"name", input.name},
                          {"isDefault", input.isDefault},
                          {"chosen", choice.chosen == input.id}});
    return {{"inputs", inputs},
            {"chosen", choice.chosen ? nlohmann::json(*choice.chosen) : nlohmann::json(nullptr)},
            {"missing", choice.missing}};
}

nlohmann::json setAudioInputTool(const nlohmann::json& arguments, Studio& studio) {
    std::optional<std::string> id = optionalString(arguments, "id");
    // An empty id means the same as leaving it out: both hand none to setAudioInput, which gives a
    // client that must send a string a way to clear the choice.
    if (id && id->empty()) id.reset();
    setAudioInput(studio, id);
    return ok();
}

} // namespace

Area voiceTools() {
    static constexpr Tool tools[] = {
        {"start_voice_note", startVoiceNoteTool},   {"voice_note_status", voiceNoteStatusTool},
        {"finish_voice_note", finishVoiceNoteTool}, {"cancel_voice_note", cancelVoiceNoteTool},
        {"audio_inputs", audioInputsTool},          {"set_audio_input", setAudioInputTool},
    };
    return tools;
}

} // namespace tarnix::MCPTools
