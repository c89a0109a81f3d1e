#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace tarnix {

// The PLDA front-end of the speaker embeddings (centre, length-normalise,
// LDA projection, centre and normalise again, rotate) and the constants of
// the diarizer's clustering, as "SpeakerPLDA.json" ships them.
// D = dimension, L = ldaDimension.
struct SpeakerPLDA {
    std::int64_t dimension = 0;
    std::int64_t ldaDimension = 0;
    std::vector<float> mean1; // D
    std::vector<float> lda; // D × L, by input: weight of input i on output j at i × L + j
    std::vector<float> mean2; // L
    std::vector<float> mu; // L
    std::vector<float> tr; // L × L, by output row: output i = Σj tr[i × L + j] × input j
    std::vector<float> psi; // L, between-speaker variances
    float threshold = 0;
    float fa = 0;
    float fb = 0;

    // The first valid "SpeakerPLDA.json" in the folder, then in its
    // "diarization" subfolder; a file that cannot be read or decoded, or is
    // inconsistent, is passed over. Never fails.
    static std::optional<SpeakerPLDA> load(const std::filesystem::path& modelsFolder);

    bool isValid() const;
    // L values; L zeros for an input that does not have D values; nothing
    // for a record that is not valid.
    std::vector<float> transform(const std::vector<float>& vector) const;

    bool operator==(const SpeakerPLDA&) const = default;
};

// The JSON object with the keys "dimension", "lda_dimension", "mean1",
// "lda", "mean2", "mu", "tr", "psi", "threshold", "Fa" and "Fb". Decoding
// throws DecodingError for a missing key or a value of the wrong type.
void to_json(nlohmann::json& json, const SpeakerPLDA& plda);
void from_json(const nlohmann::json& json, SpeakerPLDA& plda);

} // namespace tarnix
