/*
 * Reads the PLDA parameters from JSON, checks that their lists fit the declared dimensions, and
 * maps a voice embedding of D values to L values. load tries two places through loadFile, which
 * decodes with from_json and keeps only a record that isValid accepts. transform repeats that
 * check, since a record can also be decoded or filled in without load. It uses neither psi nor the
 * three clustering constants.
 */
#include "media/speaker_plda.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>

#include <nlohmann/json.hpp>

#include "domain/base/json.h"
#include "domain/numeric/unit_vector.h"
#include "media/whole_file.h"

namespace tarnix {

namespace {

constexpr std::string_view fileName = "SpeakerPLDA.json";

float readFloat(const nlohmann::json& object, std::string_view key) {
    const double value = readDouble(object, key);
    const auto narrowed = static_cast<float>(value);
    // The check comes after the narrowing because 1e39 is finite as a double but infinite as a
    // float.
    if (!std::isfinite(narrowed)) throw DecodingError("The value of \"" + std::string(key) + "\" is out of range.");
    return narrowed;
}

std::vector<float> readFloats(const nlohmann::json& object, std::string_view key) {
    const auto found = object.find(key);
    if (found == object.end() || !found->is_array())
        throw DecodingError("The value of \"" + std::string(key) + "\" is not a list of numbers.");
    std::vector<float> values;
    values.reserve(found->size());
    for (const nlohmann::json& element : *found) {
        // Integers count as numbers too, so 1 and 1.0 decode alike.
        if (!element.is_number())
            throw DecodingError("The value of \"" + std::string(key) + "\" is not a list of numbers.");
        const auto narrowed = static_cast<float>(element.get<double>());
        if (!std::isfinite(narrowed)) throw DecodingError("The value of \"" + std::string(key) + "\" is out of range.");
        values.push_back(narrowed);
    }
    return values;
}

// A float written in its shortest decimal form (0.1, not 0.100000001).
nlohmann::json floatJson(float value) {
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    // to_chars writes no terminating null, so the text is cut at result.ptr before strtod reads
    // it. Storing the double nearest to 0.1 is what keeps the JSON short: the float widened
    // directly would be written as 0.10000000149011612.
    return std::strtod(std::string(buffer, result.ptr).c_str(), nullptr);
}

nlohmann::json floatsJson(const std::vector<float>& values) {
    nlohmann::json array = nlohmann::json::array();
    for (float value : values) array.push_back(floatJson(value));
    return array;
}

// Scales v to length √n; a zero vector stays zero.
void normalise(std::vector<double>& v) { scaleToLength(v, std::sqrt(static_cast<double>(v.size()))); }

// An unreadable file, a decoding error and mismatched list lengths all end in nullopt, which is
// what sends load on to its second place.
std::optional<SpeakerPLDA> loadFile(const std::filesystem::path& file) {
    try {
        SpeakerPLDA plda = parseJson(readWholeFile(file)).get<SpeakerPLDA>();
        if (plda.isValid()) return plda;
    } catch (const std::filesystem::filesystem_error&) {
    } catch (const DecodingError&) {
    } catch (const nlohmann::json::exception&) {}
    return std::nullopt;
}

} // namespace

void to_json(nlohmann::json& json, const SpeakerPLDA& plda) {
    json = nlohmann::json{
        {"dimension", plda.dimension}, {"lda_dimension", plda.ldaDimension}, {"mean1", floatsJson(plda.mean1)},
        {"lda", floatsJson(plda.lda)}, {"mean2", floatsJson(plda.mean2)},    {"mu", floatsJson(plda.mu)},
        {"tr", floatsJson(plda.tr)},   {"psi", floatsJson(plda.psi)},        {"threshold", floatJson(plda.threshold)},
        {"Fa", floatJson(plda.fa)},    {"Fb", floatJson(plda.fb)},
    };
}

// The fields are assigned one by one, so an exception halfway leaves plda partly overwritten;
// loadFile decodes into a fresh record and drops it in that case. List lengths are not compared
// with the dimensions here, that is left to isValid.
void from_json(const nlohmann::json& json, SpeakerPLDA& plda) {
    if (!json.is_object()) throw DecodingError("The PLDA parameters are not a JSON object.");
    plda.dimension = readInt64(json, "dimension");
    plda.ldaDimension = readInt64(json, "lda_dimension");
    plda.mean1 = readFloats(json, "mean1");
    plda.lda = readFloats(json, "lda");
    plda.mean2 = readFloats(json, "mean2");
    plda.mu = readFloats(json, "mu");
    plda.tr = readFloats(json, "tr");
    plda.psi = readFloats(json, "psi");
    plda.threshold = readFloat(json, "threshold");
    plda.fa = readFloat(json, "Fa");
    plda.fb = readFloat(json, "Fb");
}

std::optional<SpeakerPLDA> SpeakerPLDA::load(const std::filesystem::path& modelsFolder) {
    if (auto plda = loadFile(modelsFolder / fileName)) return plda;
    return loadFile(modelsFolder / "diarization" / fileName);
}

bool SpeakerPLDA::isValid() const {
    // The signs are tested before the casts, since -1 would become a huge unsigned size.
    if (dimension <= 0 || ldaDimension <= 0) return false;
    const auto d = static_cast<std::uint64_t>(dimension);
    const auto l = static_cast<std::uint64_t>(ldaDimension);
    std::uint64_t ldaSize = 0, trSize = 0;
    // A wrapped product could match a list that is far too short: with D and L both at 2^32 it
    // would come out as 0, the size of an empty list.
    if (__builtin_mul_overflow(d, l, &ldaSize) || __builtin_mul_overflow(l, l, &trSize)) return false;
    return mean1.size() == d && lda.size() == ldaSize && mean2.size() == l && mu.size() == l && psi.size() == l &&
           tr.size() == trSize;
}

std::vector<float> SpeakerPLDA::transform(const std::vector<float>& vector) const {
    // The declared dimensions are trusted only once the lists hold them:
    // a record from a file may declare any size.
    if (!isValid()) return {};
    const auto d = static_cast<std::size_t>(dimension);
    const auto l = static_cast<std::size_t>(ldaDimension);
    if (vector.size() != d) return std::vector<float>(l, 0.0f);

    std::vector<double> v(d);
    for (std::size_t i = 0; i < d; ++i) v[i] = static_cast<double>(vector[i] - mean1[i]);
    // For D = 256 this scales the centred input to length √256 = 16, so the loudness of the raw
    // vector's values no longer matters, only its direction from mean1.
    normalise(v);

    std::vector<double> y(l, 0.0);
    // Walks lda in the order it is stored. With L = 2, input 1 adds its share to outputs 0 and 1
    // through lda[2] and lda[3].
    for (std::size_t i = 0; i < d; ++i)
        for (std::size_t j = 0; j < l; ++j) y[j] += v[i] * static_cast<double>(lda[i * l + j]);
    for (std::size_t j = 0; j < l; ++j) y[j] -= static_cast<double>(mean2[j]);
    normalise(y);
    // mu is subtracted after the scaling and so is in scaled units; swapping these two steps would
    // change the result.
    for (std::size_t j = 0; j < l; ++j) y[j] -= static_cast<double>(mu[j]);

    std::vector<float> out(l);
    for (std::size_t i = 0; i < l; ++i) {
        double sum = 0;
        // Here i selects the output, whereas in lda it selects the input. Mixing up the two
        // layouts would apply the transpose of tr, and since tr is square no size check would
        // notice.
        for (std::size_t j = 0; j < l; ++j) sum += static_cast<double>(tr[i * l + j]) * y[j];
        out[i] = static_cast<float>(sum);
    }
    return out;
}

} // namespace tarnix
