#pragma once

#include <string>
#include <vector>

#include "domain/footage/transcript.h"

namespace tarnix::testing {

struct SpokenWord {
    std::string text;
    double start;
    double end;
};

// A segment from its start to its last word's end, its text the words.
inline TranscriptSegment spoken(double start, const std::vector<SpokenWord>& words) {
    TranscriptSegment segment;
    segment.range = {start, words.empty() ? start + 1 : words.back().end};
    for (const SpokenWord& word : words) {
        segment.words.push_back({{word.start, word.end}, word.text});
        segment.text += (segment.text.empty() ? "" : " ") + word.text;
    }
    return segment;
}

// Two segments, at 0:00 and 0:05.
inline std::vector<TranscriptSegment> twoSegments() {
    return {spoken(0, {{"\u201cWalking", 0.1, 0.5}, {"fast,", 0.6, 0.9}, {"then", 1.23, 1.4}, {"runner", 1.5, 1.9}}),
            spoken(5, {{"she", 5.1, 5.3}, {"walks", 5.4, 5.8}, {"run,", 5.9, 6.2}, {"away.", 6.3, 6.8}})};
}

// Speech of `segments` ten-word segments, one every 5 s, a word every 0.4 s.
inline std::vector<TranscriptSegment> longSpeech(int segments) {
    std::vector<TranscriptSegment> list;
    for (int index = 0; index < segments; ++index) {
        std::vector<SpokenWord> words;
        for (int word = 0; word < 10; ++word) {
            const double start = index * 5.0 + word * 0.4;
            words.push_back({"word" + std::to_string(index * 10 + word), start, start + 0.3});
        }
        list.push_back(spoken(index * 5.0, words));
    }
    return list;
}

} // namespace tarnix::testing
