#include <benchmark/benchmark.h>

#include "domain/footage/picture.h"

namespace {

// A decoded HD frame, filled so no pixel repeats its neighbour.
tarnix::Picture frame() {
    std::vector<std::uint8_t> bytes(1920 * 1080 * 4);
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 31 + i / 7680);
    return tarnix::Picture(1920, 1080, std::move(bytes));
}

// The indexer's model input: an HD frame down to 224 x 224.
void ResizeFrameForModel(benchmark::State& state) {
    const tarnix::Picture picture = frame();
    for (auto _ : state) benchmark::DoNotOptimize(picture.resized(224, 224).rgba().data());
}
BENCHMARK(ResizeFrameForModel)->Unit(benchmark::kMillisecond);

// The motion and sharpness measures' small grey picture.
void GrayOfFrame(benchmark::State& state) {
    const tarnix::Picture picture = frame();
    for (auto _ : state) benchmark::DoNotOptimize(picture.gray(64).bytes.data());
}
BENCHMARK(GrayOfFrame)->Unit(benchmark::kMillisecond);

} // namespace
