/*
 * Reads film-grammar cues out of a query and scores a shot's measurements against them.
 * ShotGrammar::cues brings the query to a blank-padded form and walks the phrase table in order,
 * erasing what matches so that later phrases cannot take the same words. ShotGrammar::fit then
 * judges one cue at a time from face size, motion or camera moves. The remaining functions name
 * cues for display or convert them to and from text.
 */
#include "domain/search/shot_grammar.h"
#include "domain/base/closed_set.h"

#include <algorithm>
#include <utility>

#include "domain/base/text.h"

namespace tarnix {

namespace {

using Cue = ShotGrammar::Cue;

// Longer phrases come before the shorter ones they contain, so that "extreme
// close up" is consumed before "close up" is tried.
constexpr std::pair<std::string_view, Cue> phrases[] = {
    {"extreme close up", Cue::extremeCloseUp},
    {"extreme closeup", Cue::extremeCloseUp},
    {"ecu", Cue::extremeCloseUp},
    {"close up", Cue::closeUp},
    {"closeup", Cue::closeUp},
    {"tight shot", Cue::closeUp},
    {"headshot", Cue::closeUp},
    {"medium shot", Cue::medium},
    {"mid shot", Cue::medium},
    {"waist up", Cue::medium},
    {"wide shot", Cue::wide},
    {"establishing", Cue::wide},
    {"long shot", Cue::wide},
    {"full shot", Cue::wide},
    {"locked off", Cue::still},
    {"on a tripod", Cue::still},
    {"tripod", Cue::still},
    {"static", Cue::still},
    {"handheld", Cue::handheld},
    {"hand held", Cue::handheld},
    {"following", Cue::handheld},
    {"tracking", Cue::handheld},
    {"whip pan", Cue::fast},
    {"fast moving", Cue::fast},
    {"panning", Cue::pan},
    {"pans across", Cue::pan},
    {"pan across", Cue::pan},
    {"panned", Cue::pan},
    {"pan shot", Cue::pan},
    {"pan left", Cue::pan},
    {"pan right", Cue::pan},
    {"camera pan", Cue::pan},
    {"slider", Cue::pan},
    {"trucking", Cue::pan},
    {"tilting", Cue::tilt},
    {"tilt up", Cue::tilt},
    {"tilt down", Cue::tilt},
    {"tilts", Cue::tilt},
    {"slow push in", Cue::push},
    {"push in", Cue::push},
    {"pushing in", Cue::push},
    {"dolly in", Cue::push},
    {"zoom in", Cue::push},
    {"zooming in", Cue::push},
    {"slow push", Cue::push},
    {"creeping in", Cue::push},
    {"pull out", Cue::pull},
    {"pull back", Cue::pull},
    {"pulling back", Cue::pull},
    {"pulling out", Cue::pull},
    {"dolly out", Cue::pull},
    {"zoom out", Cue::pull},
    {"zooming out", Cue::pull},
    {"shaky", Cue::handheld},
};

// " a close up please ": lower case, every run of letters and numbers a
// word, single blanks between and around them.
std::string normalised(std::string_view query) {
    // The leading blank lets the first word match as well. A query without words leaves this one
    // blank, which is shorter than any needle.
    std::string text = " ";
    for (const std::string& word : wordRuns(lowercased(query), WordCharacters::lettersAndNumbers)) {
        text += word;
        text += ' ';
    }
    return text;
}

// Replaces every blank-bounded occurrence by two blanks: the neighbours keep
// their boundaries and the words are not matched again by a shorter phrase.
// The search goes on from the second blank, which still bounds a repeat that
// shared the blank just replaced.
bool consume(std::string& text, const std::string& needle) {
    bool found = false;
    // In " ecu ecu " the first match at 0 leaves "  ecu ", and the search from 1 finds the second.
    // Each replacement shortens the text, so the loop ends.
    for (std::size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) {
        text.replace(at, needle.size(), "  ");
        found = true;
    }
    return found;
}

bool contains(const std::vector<std::string>& moves, std::string_view word) {
    return std::find(moves.begin(), moves.end(), word) != moves.end();
}

// +1 inside [plusFrom, plusBelow), -1 below minusBelow or from minusFrom,
// else 0; a face size that is absent or not above 0 is no evidence.
int faceFit(std::optional<double> faceSize, double plusFrom, double plusBelow, double minusBelow, double minusFrom) {
    // The negated comparison also turns NaN into no evidence.
    if (!faceSize || !(*faceSize > 0)) return 0;
    const double size = *faceSize;
    // The fitting band is tested first and so wins over the contradicting ones. For a close-up 0.3
    // gives 1, 0.2 gives 0 and 0.1 gives -1.
    if (size >= plusFrom && size < plusBelow) return 1;
    if (size < minusBelow || size >= minusFrom) return -1;
    return 0;
}

std::string_view moveWord(Cue cue) {
    switch (cue) {
    case Cue::handheld:
        return "handheld";
    case Cue::pan:
        return "pan";
    case Cue::tilt:
        return "tilt";
    case Cue::push:
        return "push";
    case Cue::pull:
        return "pull";
    default:
        return "";
    }
}

} // namespace

std::vector<Cue> ShotGrammar::cues(std::string_view query) {
    // "Tripod, slow push-in" becomes " tripod slow push in " and yields still, then push; once
    // "slow push in" is erased, "push in" finds nothing.
    std::string text = normalised(query);
    std::vector<Cue> found;
    for (const auto& [phrase, cue] : phrases) {
        std::string needle = " ";
        needle.append(phrase);
        needle += ' ';
        // consume has to run first, even for a cue already found: otherwise the phrase would stay
        // in the text for later phrases to match.
        if (consume(text, needle) && std::find(found.begin(), found.end(), cue) == found.end()) found.push_back(cue);
    }
    return found;
}

int ShotGrammar::fit(Cue cue, std::optional<double> faceSize, std::optional<double> motion,
                     const std::optional<std::vector<std::string>>& moves) {
    // Lies beyond any real face size and so switches a bound off: as an upper limit it is not
    // reached, and negated as a lower limit it is met by every size.
    constexpr double never = 1e300;
    switch (cue) {
    case Cue::extremeCloseUp:
        return faceFit(faceSize, 0.55, never, 0.3, never);
    case Cue::closeUp:
        return faceFit(faceSize, 0.3, never, 0.15, never);
    case Cue::medium:
        // Fits from 0.12 to below 0.35 and contradicts from 0.45. A smaller face, or one between
        // the bands, says nothing either way.
        return faceFit(faceSize, 0.12, 0.35, -never, 0.45);
    case Cue::wide:
        // Fits below 0.08 and contradicts from 0.25. A shot without a measured face gives 0, not
        // 1.
        return faceFit(faceSize, -never, 0.08, -never, 0.25);
    case Cue::fast:
        if (!motion) return 0;
        // Fits from 0.15 and contradicts below 0.04; 0.1 gives 0.
        return *motion >= 0.15 ? 1 : *motion < 0.04 ? -1 : 0;
    case Cue::still:
        // A move list outranks the motion value, even when it is empty: "locked" fits, an empty
        // list gives 0, and other moves without "locked" contradict.
        if (moves) return contains(*moves, "locked") ? 1 : moves->empty() ? 0 : -1;
        if (!motion) return 0;
        return *motion < 0.02 ? 1 : *motion > 0.06 ? -1 : 0;
    case Cue::handheld:
    case Cue::pan:
    case Cue::tilt:
    case Cue::push:
    case Cue::pull:
        if (moves) {
            if (contains(*moves, moveWord(cue))) return 1;
            // Only a list holding exactly "locked" contradicts a move. For a pan cue, {"tilt"} or
            // an empty list gives 0.
            return *moves == std::vector<std::string>{"locked"} ? -1 : 0;
        }
        // The amount of motion does not tell a pan from a tilt or a push, so without a move list
        // just handheld is judged. It fits from 0.02 to below 0.15 and contradicts below 0.01.
        if (cue != Cue::handheld || !motion) return 0;
        return *motion >= 0.02 && *motion < 0.15 ? 1 : *motion < 0.01 ? -1 : 0;
    }
    return 0;
}

std::string_view ShotGrammar::title(Cue cue) {
    switch (cue) {
    case Cue::extremeCloseUp:
        return "extreme close-up";
    case Cue::closeUp:
        return "close-up";
    case Cue::medium:
        return "medium";
    case Cue::wide:
        return "wide";
    case Cue::still:
        return "locked off";
    case Cue::handheld:
        return "handheld";
    case Cue::fast:
        return "fast";
    case Cue::pan:
        return "pan";
    case Cue::tilt:
        return "tilt";
    case Cue::push:
        return "push in";
    case Cue::pull:
        return "pull out";
    }
    return "";
}

bool ShotGrammar::isMovement(Cue cue) {
    // These are the cues for which fit consults the move list; fast is judged by motion alone and
    // is not among them.
    switch (cue) {
    case Cue::still:
    case Cue::handheld:
    case Cue::pan:
    case Cue::tilt:
    case Cue::push:
    case Cue::pull:
        return true;
    default:
        return false;
    }
}

// Spells each cue as its enumerator, unlike title, which words still as "locked off" and push as
// "push in".
std::string_view toText(Cue cue) {
    switch (cue) {
    case Cue::extremeCloseUp:
        return "extremeCloseUp";
    case Cue::closeUp:
        return "closeUp";
    case Cue::medium:
        return "medium";
    case Cue::wide:
        return "wide";
    case Cue::still:
        return "still";
    case Cue::handheld:
        return "handheld";
    case Cue::fast:
        return "fast";
    case Cue::pan:
        return "pan";
    case Cue::tilt:
        return "tilt";
    case Cue::push:
        return "push";
    case Cue::pull:
        return "pull";
    }
    return "";
}

// The lookup runs over allCues, so a new cue has to be listed there as well before its text can be
// read back.
std::optional<Cue> shotGrammarCueFromText(std::string_view text) { return caseFromText(ShotGrammar::allCues, text); }

} // namespace tarnix
