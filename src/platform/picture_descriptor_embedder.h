#pragma once

#include <string>

#include "media/embed/embedder.h"

namespace tarnix {

// The embedder of a studio without image/text models: a built-in descriptor
// of 768 numbers of the picture's centre square (colour layout, a grey
// thumbnail, colour and grey histograms, edge orientation and strength),
// good for shot cuts and look-alikes. It knows nothing of words: every text
// gives the zero vector, which search takes as no visual evidence.
// Deterministic and stateless.
class PictureDescriptorEmbedder : public Embedder {
public:
    static constexpr const char* modelName = "tarnix-picture-descriptor-1";

    std::int64_t dimension() const override { return 768; }
    std::string name() const override { return modelName; }
    // A unit vector.
    std::vector<float> embedPicture(const Picture& picture) const override;
    std::vector<float> embedText(std::string_view text) const override;
    bool knowsWords() const override { return false; }
    void warmUp(EmbedderTower) const override {}
};

} // namespace tarnix
