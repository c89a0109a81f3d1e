#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "domain/footage/camera_motion.h"

namespace {

// 128 x 72 noise with its content drawn (right, down) pixels along.
std::vector<std::uint8_t> luma(int right, int down) {
    std::vector<std::uint8_t> pixels(128 * 72);
    for (int y = 0; y < 72; ++y)
        for (int x = 0; x < 128; ++x) {
            auto seed =
                static_cast<std::uint32_t>(x - right) * 73856093U ^ static_cast<std::uint32_t>(y - down) * 19349663U;
            seed = (seed ^ (seed >> 13)) * 0x5bd1e995U;
            pixels[static_cast<std::size_t>(y) * 128 + x] = static_cast<std::uint8_t>(28 + (seed >> 8) % 200);
        }
    return pixels;
}

// One step of the camera-motion stage between two sampled proxy frames.
void CameraMotionStep(benchmark::State& state) {
    const auto earlier = luma(0, 0);
    const auto later = luma(5, -2);
    for (auto _ : state) benchmark::DoNotOptimize(tarnix::CameraMotion::measure(earlier, later, 128, 72));
}
BENCHMARK(CameraMotionStep)->Unit(benchmark::kMicrosecond);

} // namespace
