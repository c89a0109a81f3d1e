#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <stdexcept>
#include <stop_token>
#include <string>
#include <utility>
#include <vector>

#include "media/media_source.h"

namespace tarnix::testing {

// A source of video files of the given extensions that knows nothing of
// them: an empty probe, no frames, no pictures (asking throws) and no sound.
// A test's own source derives from it and overrides only what it answers.
class FakeMediaSource : public MediaSource {
public:
    explicit FakeMediaSource(std::set<std::string> extensions = {"mov"}) : extensions_(std::move(extensions)) {}

    std::set<std::string> supportedExtensions() const override { return extensions_; }
    MediaKind kind(const std::filesystem::path&) const override { return MediaKind::video; }
    ClipProbe probe(const std::filesystem::path&) const override { return {}; }
    std::optional<DataEnd> frames(const std::filesystem::path&, const std::vector<double>&, std::int64_t, double,
                                  const FrameSink&) const override {
        return std::nullopt;
    }
    Picture picture(const std::filesystem::path&, double, std::int64_t, std::stop_token) const override {
        throw std::runtime_error("no pictures here");
    }
    bool extractAudio(const std::filesystem::path&, const std::filesystem::path&) const override { return false; }

private:
    std::set<std::string> extensions_;
};

} // namespace tarnix::testing
