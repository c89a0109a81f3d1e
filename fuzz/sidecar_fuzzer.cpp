/*
 * Parses arbitrary bytes as a sidecar and reads its camera model; any exception ends the run.
 */
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "media/sony_sidecar.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const tarnix::SonySidecar sidecar = tarnix::SonySidecar::parse({reinterpret_cast<const char*>(data), size});
    sidecar.cameraModel();
    return 0;
}
