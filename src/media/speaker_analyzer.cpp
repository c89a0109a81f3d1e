/*
 * Turns a frame's class scores into the local speakers who talk in it: frameClass picks the class,
 * and activeSpeakers reads that class's bits from the powerset table. The hash of a turn covers
 * the same four fields that its equality compares.
 */
#include "media/speaker_analyzer.h"

#include "domain/base/hashing.h"

namespace tarnix {

std::int64_t SpeakerSegmentation::frameClass(const float* scores, std::int64_t classes) {
    std::int64_t best = 0;
    for (std::int64_t k = 1; k < classes; ++k)
        if (scores[k] > scores[best]) best = k;
    return best;
}

std::vector<std::int64_t> SpeakerSegmentation::activeSpeakers(std::int64_t frameClass) {
    std::vector<std::int64_t> speakers;
    if (frameClass < 0 || frameClass >= static_cast<std::int64_t>(powerset.size())) return speakers;
    // Class 5 holds 0b101, so bits 0 and 2 give speakers 0 and 2.
    for (std::int64_t speaker = 0; speaker < speakersPerWindow; ++speaker)
        if (powerset[static_cast<std::size_t>(frameClass)] & (1u << speaker)) speakers.push_back(speaker);
    return speakers;
}

} // namespace tarnix

std::size_t std::hash<tarnix::DiarizedTurn>::operator()(const tarnix::DiarizedTurn& turn) const noexcept {
    std::size_t seed = tarnix::hashDouble(turn.start);
    tarnix::hashCombine(seed, tarnix::hashDouble(turn.end));
    tarnix::hashCombine(seed, std::hash<std::int64_t>{}(turn.speaker));
    for (float value : turn.embedding) tarnix::hashCombine(seed, tarnix::hashDouble(value));
    return seed;
}
