/*
 * Gives the transcript types their equality and matching hashes, and judges whether a segment is
 * believable speech. Texts and labels compare through canonicallyEqual, so the hashes must use
 * canonicalHash for them; a plain string hash could separate values that compare equal.
 */
#include "domain/footage/transcript.h"

#include "domain/base/hashing.h"
#include "domain/base/text.h"

namespace tarnix {

bool TranscriptWord::operator==(const TranscriptWord& other) const {
    return range == other.range && canonicallyEqual(text, other.text);
}

bool SoundEvent::operator==(const SoundEvent& other) const {
    return clipID == other.clipID && range == other.range && canonicallyEqual(label, other.label) &&
           confidence == other.confidence;
}

bool TranscriptSegment::operator==(const TranscriptSegment& other) const {
    return clipID == other.clipID && range == other.range && canonicallyEqual(text, other.text) && words == other.words;
}

// Checks neither the clip nor the label of an event, so the caller must pass just the voice events
// of this clip. A segment without words fails first, which also keeps the division below from a
// zero count.
bool TranscriptSegment::isSpeech(const std::vector<SoundEvent>& voiceEvents) const {
    const auto wordCount = static_cast<double>(wordRuns(text, WordCharacters::letters).size());
    if (wordCount == 0) return false;
    // An event within a second of either side counts: for a segment from 10 to 12, one that ends
    // at 9.5 is enough.
    for (const SoundEvent& event : voiceEvents)
        if (event.range.end > range.start - 1 && event.range.start < range.end + 1) return true;
    // With no voice nearby the pace decides: 3 words in 6 seconds pass at exactly 2.0, 3 words in
    // 7 seconds do not.
    return range.duration() / wordCount <= inventedPace;
}

} // namespace tarnix

std::size_t std::hash<tarnix::TranscriptWord>::operator()(const tarnix::TranscriptWord& word) const noexcept {
    std::size_t seed = std::hash<tarnix::TimeRange>{}(word.range);
    tarnix::hashCombine(seed, tarnix::canonicalHash(word.text));
    return seed;
}

std::size_t std::hash<tarnix::SoundEvent>::operator()(const tarnix::SoundEvent& event) const noexcept {
    using namespace tarnix;
    std::size_t seed = std::hash<ClipID>{}(event.clipID);
    hashCombine(seed, std::hash<TimeRange>{}(event.range));
    hashCombine(seed, canonicalHash(event.label));
    hashCombine(seed, hashDouble(event.confidence));
    return seed;
}

std::size_t std::hash<tarnix::TranscriptSegment>::operator()(const tarnix::TranscriptSegment& segment) const noexcept {
    using namespace tarnix;
    std::size_t seed = std::hash<ClipID>{}(segment.clipID);
    hashCombine(seed, std::hash<TimeRange>{}(segment.range));
    hashCombine(seed, canonicalHash(segment.text));
    hashCombine(seed, segment.words.size());
    for (const TranscriptWord& word : segment.words) hashCombine(seed, std::hash<TranscriptWord>{}(word));
    return seed;
}
