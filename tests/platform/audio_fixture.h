#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

#include "domain/base/text.h"

namespace tarnix::testing {

// Where a fixture's sound is made before it becomes analysis audio.
inline std::filesystem::path sourceWav(const std::filesystem::path& caf) {
    return caf.parent_path() / (caf.stem().string() + ".wav");
}

// Makes a 16 kHz mono 16-bit CAF file, as audio extraction writes it, from
// the WAV file that a shell command writes at sourceWav(caf); false when the
// tools fail.
inline bool makeAnalysisAudio(const std::filesystem::path& caf, const std::string& makeWav) {
    const std::string command =
        format("%s && ffmpeg -nostdin -loglevel error -y -i '%s' -ac 1 -ar 16000 -c:a pcm_s16le '%s'", makeWav.c_str(),
               sourceWav(caf).c_str(), caf.c_str());
    return std::system(command.c_str()) == 0;
}

// Words spoken by espeak-ng after some seconds of silence.
inline bool makeSpeech(const std::filesystem::path& caf, const std::string& words, double silenceBefore = 0) {
    const std::filesystem::path spoken = caf.parent_path() / (caf.stem().string() + ".spoken.wav");
    return makeAnalysisAudio(
        caf, format("espeak-ng -s 140 -w '%s' '%s' && sox -D '%s' -r 16000 -c 1 -b 16 '%s' pad %g 0", spoken.c_str(),
                    words.c_str(), spoken.c_str(), sourceWav(caf).c_str(), silenceBefore));
}

// A sound of sox's ("synth 2 square 100", "trim 0 2" for digital silence) at 16 kHz.
inline bool makeSound(const std::filesystem::path& caf, const std::string& effects) {
    return makeAnalysisAudio(caf,
                             format("sox -D -r 16000 -c 1 -n -b 16 '%s' %s", sourceWav(caf).c_str(), effects.c_str()));
}

} // namespace tarnix::testing
