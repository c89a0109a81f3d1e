#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarnix {

// Film-grammar cues read from the words of a query ("a close-up", "slow
// push in", "locked off") and how well a shot's measurements fit them.
struct ShotGrammar {
    enum class Cue { extremeCloseUp, closeUp, medium, wide, still, handheld, fast, pan, tilt, push, pull };

    static constexpr std::array<Cue, 11> allCues{Cue::extremeCloseUp, Cue::closeUp,  Cue::medium, Cue::wide,
                                                 Cue::still,          Cue::handheld, Cue::fast,   Cue::pan,
                                                 Cue::tilt,           Cue::push,     Cue::pull};

    // The cues the text names, each once, in the order of the phrase table
    // (not of the text).
    static std::vector<Cue> cues(std::string_view query);

    // +1 when the shot shows the cue, -1 when it contradicts it, 0 without
    // evidence. faceSize and motion are the shot's "face_size" and "motion"
    // measurements; moves its camera-move words ("locked", "pan"...).
    static int fit(Cue cue, std::optional<double> faceSize, std::optional<double> motion,
                   const std::optional<std::vector<std::string>>& moves);

    // The phrase that names the cue to the editor.
    static std::string_view title(Cue cue);
    // Motion cues take their weight from the camera-move boost.
    static bool isMovement(Cue cue);
};

std::string_view toText(ShotGrammar::Cue cue);
std::optional<ShotGrammar::Cue> shotGrammarCueFromText(std::string_view text);

} // namespace tarnix
