#pragma once

#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/fake_media_source.h"

namespace tarnix::testing {

// Movies whose first line says how long they are ("IDX<seconds>"), as a
// file whose index stands at its start reads while it is still being
// written; without that line the probe fails as an unfinished file's does.
// Counts how often each file's pictures were read.
class LengthFirstMovies final : public FakeMediaSource {
public:
    LengthFirstMovies() : FakeMediaSource({"mov"}) {}

    ClipProbe probe(const std::filesystem::path& file) const override {
        std::ifstream in(file, std::ios::binary);
        std::string index;
        if (!std::getline(in, index) || !index.starts_with("IDX")) throw std::runtime_error("moov atom not found");
        ClipProbe probe;
        probe.duration = std::stod(index.substr(3));
        probe.fps = 25;
        probe.width = 16;
        probe.height = 16;
        return probe;
    }
    std::optional<DataEnd> frames(const std::filesystem::path& file, const std::vector<double>& times, std::int64_t,
                                  double, const FrameSink& sink) const override {
        {
            std::lock_guard lock(mutex_);
            ++reads_[file.filename().string()];
        }
        for (double time : times)
            if (!sink(SampledFrame{time, Picture(16, 16, 90, 90, 90)})) break;
        return std::nullopt;
    }
    Picture picture(const std::filesystem::path&, double, std::int64_t, std::stop_token) const override {
        return Picture(16, 16, 90, 90, 90);
    }

    int reads(const std::string& name) const {
        std::lock_guard lock(mutex_);
        const auto found = reads_.find(name);
        return found == reads_.end() ? 0 : found->second;
    }

private:
    mutable std::mutex mutex_;
    mutable std::map<std::string, int> reads_;
};

} // namespace tarnix::testing
