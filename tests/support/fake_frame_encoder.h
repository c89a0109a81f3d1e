#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "media/frame_encoder.h"

namespace tarnix::testing {

// An encoder that writes and reads nothing: every proxy file is missing and
// every still fails. A test's own encoder derives from it and overrides only
// the calls it watches or answers.
class FakeFrameEncoder : public FrameEncoder {
public:
    explicit FakeFrameEncoder(std::string extension = "seq", double quality = 0.5)
        : extension_(std::move(extension)), quality_(quality) {}

    std::string sequenceExtension() const override { return extension_; }
    double quality() const override { return quality_; }
    std::int64_t writeSequence(const std::vector<Picture>&, const std::filesystem::path&, double) const override {
        return 0;
    }
    std::optional<std::int64_t> frameCount(const std::filesystem::path&) const override { return std::nullopt; }
    std::optional<Picture> frame(std::int64_t, const std::filesystem::path&) const override { return std::nullopt; }
    bool writeAudioProxy(const std::filesystem::path&, const std::filesystem::path&, std::stop_token) const override {
        return false;
    }
    std::optional<std::vector<std::uint8_t>> encodeStill(const Picture&, StillFormat, double) const override {
        return std::nullopt;
    }

private:
    std::string extension_;
    double quality_;
};

} // namespace tarnix::testing
