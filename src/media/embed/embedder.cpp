/*
 * Converts tower names to and from text, and embeds a list of pictures through one embedPicture()
 * call each, with the vectors in the pictures' order.
 */
#include "media/embed/embedder.h"

#include <array>

#include "domain/base/closed_set.h"

namespace tarnix {

std::string_view toText(EmbedderTower tower) {
    switch (tower) {
    case EmbedderTower::text:
        return "text";
    case EmbedderTower::image:
        return "image";
    }
    return "text";
}

std::optional<EmbedderTower> embedderTowerFromText(std::string_view text) {
    return caseFromText(std::array{EmbedderTower::text, EmbedderTower::image}, text);
}

std::vector<std::vector<float>> Embedder::embedPictures(const std::vector<Picture>& pictures) const {
    std::vector<std::vector<float>> vectors;
    vectors.reserve(pictures.size());
    // An exception for one picture ends the whole batch, and the vectors already made are lost.
    for (const Picture& picture : pictures) vectors.push_back(embedPicture(picture));
    return vectors;
}

} // namespace tarnix
