#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "domain/footage/picture.h"

namespace tarnix {

// One of the two model towers of an embedder.
enum class EmbedderTower { text, image };

std::string_view toText(EmbedderTower tower);
std::optional<EmbedderTower> embedderTowerFromText(std::string_view text);

// Pictures and texts into one vector space. Implementations must allow calls
// from several threads at once.
class Embedder {
public:
    virtual ~Embedder() = default;

    // The length of every vector returned.
    virtual std::int64_t dimension() const = 0;
    // The model pair's base name; the studio records it with its vectors.
    virtual std::string name() const = 0;
    virtual std::vector<float> embedPicture(const Picture& picture) const = 0;
    // One vector per picture, in order; the first failure fails the whole
    // call (no partial result). An empty list never reaches the model.
    virtual std::vector<std::vector<float>> embedPictures(const std::vector<Picture>& pictures) const;
    // How many pictures one embedPictures call should take.
    virtual std::int64_t batchSize() const { return 1; }
    virtual std::vector<float> embedText(std::string_view text) const = 0;
    // Whether a text can match a picture at all: false for an embedder
    // whose texts all give the zero vector.
    virtual bool knowsWords() const { return true; }
    // The prompt-template set search wraps around query words: "raw" for the
    // SigLIP pair, "generic" for the CLIP family.
    virtual std::string templateSet() const { return "generic"; }
    // Loads one tower ahead of use so the first real call is not slow.
    virtual void warmUp(EmbedderTower tower) const = 0;
};

} // namespace tarnix
