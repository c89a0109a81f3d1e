#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "media/embed/embedder.h"

namespace tarnix::testing {

// A tower of two numbers that tells pictures from texts and nothing more:
// every picture is (0, 1), every text (1, 0), and warming up does nothing.
// A test's own embedder derives from it and overrides what it watches.
class TwoAxisEmbedder : public Embedder {
public:
    explicit TwoAxisEmbedder(std::string name = "batch", std::int64_t batch = 1)
        : name_(std::move(name)), batch_(batch) {}

    std::int64_t dimension() const override { return 2; }
    std::string name() const override { return name_; }
    std::vector<float> embedPicture(const Picture&) const override { return {0, 1}; }
    std::int64_t batchSize() const override { return batch_; }
    std::vector<float> embedText(std::string_view) const override { return {1, 0}; }
    void warmUp(EmbedderTower) const override {}

private:
    std::string name_;
    std::int64_t batch_;
};

// The picture tower of a studio without an image and text model: pictures
// of `dimension` numbers, and every text the zero vector, as it knows no
// words.
class WordlessEmbedder final : public Embedder {
public:
    explicit WordlessEmbedder(std::int64_t dimension) : dimension_(dimension) {}

    std::int64_t dimension() const override { return dimension_; }
    std::string name() const override { return "wordless"; }
    std::vector<float> embedPicture(const Picture&) const override {
        std::vector<float> vector(static_cast<std::size_t>(dimension_), 0.0f);
        vector.front() = 1;
        return vector;
    }
    std::vector<float> embedText(std::string_view) const override {
        return std::vector<float>(static_cast<std::size_t>(dimension_), 0.0f);
    }
    bool knowsWords() const override { return false; }
    void warmUp(EmbedderTower) const override {}

private:
    std::int64_t dimension_;
};

} // namespace tarnix::testing
