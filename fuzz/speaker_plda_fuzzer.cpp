/*
 * Reads arbitrary bytes as a JSON speaker model and transforms vectors with it.
 */
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "domain/base/json.h"
#include "media/speaker_plda.h"

// The path SpeakerPLDA::load takes after reading the file.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        const auto plda = tarnix::parseJson({reinterpret_cast<const char*>(data), size}).get<tarnix::SpeakerPLDA>();
        // The bound keeps a huge declared dimension from allocating a huge vector here.
        if (plda.isValid() && plda.dimension <= 4096)
            plda.transform(std::vector<float>(static_cast<std::size_t>(plda.dimension), 1.0f));
        // Runs on invalid models too, and with a length that need not match the dimension.
        plda.transform({1, 2, 3});
    } catch (const tarnix::DecodingError&) {
    } catch (const nlohmann::json::exception&) {}
    return 0;
}
