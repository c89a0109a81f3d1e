/*
 * Parses arbitrary bytes as audio and measures ordinary, enormous and reversed ranges; an
 * exception other than ReadError ends the run.
 */
#include <cstddef>
#include <cstdint>

#include "media/pcm_audio.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        const tarnix::PCMAudio audio = tarnix::PCMAudio::parse({data, size});
        audio.levels({{0, 1}, {-1, 1e300}, {0.5, 0.25}});
    } catch (const tarnix::PCMAudio::ReadError&) {}
    return 0;
}
