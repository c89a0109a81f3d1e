#include "media/media_source.h"

#include <algorithm>
#include <cmath>

#include "domain/base/text.h"

namespace tarnix {

namespace {

std::vector<double> gridTimes(double duration, double interval, double start) {
    // A grid without a positive interval or a finite end would never end.
    if (!(interval > 0) || !std::isfinite(interval) || !std::isfinite(duration)) return {};
    const double half = interval * 0.5;
    std::vector<double> times;
    if (duration > half) {
        // Repeated addition, not half + k * interval: the proxy and visual
        // stages have always asked for exactly these doubles.
        for (double time = half; time < duration; time += interval) times.push_back(time);
    } else {
        times.push_back(std::max(duration * 0.5, 0.0));
    }
    if (start > 0) std::erase_if(times, [start](double time) { return !(time > start); });
    return times;
}

} // namespace

std::optional<std::int64_t> MediaSource::audioChannels(const std::filesystem::path&) const { return std::nullopt; }

std::optional<DataEnd> MediaSource::sampledFrames(const std::filesystem::path& file, double duration, double interval,
                                                  std::int64_t maxSize, double start, const FrameSink& sink) const {
    const std::vector<double> times = gridTimes(duration, interval, start);
    if (times.empty()) return std::nullopt;
    return frames(file, times, maxSize, interval * 0.5, sink);
}

std::string lowercasedExtension(const std::filesystem::path& file) {
    const std::string name = file.filename().string();
    const std::size_t dot = name.rfind('.');
    return dot == std::string::npos ? std::string() : lowercased(std::string_view(name).substr(dot + 1));
}

} // namespace tarnix
