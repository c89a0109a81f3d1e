#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/studio/studio_adapters.h"
#include "media/composite_media_source.h"
#include "media/embed/embedder.h"
#include "media/embed/embedder_error.h"
#include "media/frame_analyzer.h"
#include "media/media_source.h"
#include "store/studio_store.h"
#include "support/fake_embedder.h"

namespace tarnix::testing {

// The service asks the tower-less embedder only for its batch size.
inline StudioAdapters plainAdapters(std::int64_t batch = 1) {
    StudioAdapters adapters;
    adapters.embedder = std::make_shared<TwoAxisEmbedder>("batch", batch);
    adapters.media = std::make_shared<CompositeMediaSource>(std::vector<std::unique_ptr<MediaSource>>{});
    adapters.frames = std::make_shared<BasicFrameAnalyzer>();
    return adapters;
}

// A text tower of picture-vector length: a text is the unit vector on the
// axis of the first of `words` it holds (the last axis when none), so every
// template of a word embeds alike. A text holding "boom" fails. Counts the
// texts it embeds.
class WordEmbedder final : public Embedder {
public:
    explicit WordEmbedder(std::vector<std::string> words) : words_(std::move(words)) {}

    mutable std::int64_t embedded = 0;

    std::int64_t dimension() const override { return StudioStore::vectorValues; }
    std::string name() const override { return "words"; }
    std::vector<float> embedPicture(const Picture&) const override { return {}; }
    std::vector<float> embedText(std::string_view text) const override {
        ++embedded;
        if (text.find("boom") != std::string_view::npos) throw EmbedderError::badOutput("boom");
        std::size_t axis = 0;
        while (axis < words_.size() && text.find(words_[axis]) == std::string_view::npos) ++axis;
        std::vector<float> vector(StudioStore::vectorValues, 0.0f);
        vector[axis < words_.size() ? axis : vector.size() - 1] = 1;
        return vector;
    }
    void warmUp(EmbedderTower) const override {}

private:
    std::vector<std::string> words_;
};

} // namespace tarnix::testing
