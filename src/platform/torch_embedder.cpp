/*
 * Turns pictures and text into vectors with a pair of models, one per tower, whose outputs must
 * have the same length. The constructor fixes that length, the tokenizer and the template set, and
 * later calls rely on them. Pictures are cropped to the image model's input size, laid out as
 * colour planes and run as one batch; text is tokenized and run alone. Both paths end in
 * readVector, which turns a missing or wrongly sized output into an EmbedderError.
 */
#include "platform/torch_embedder.h"

#include <algorithm>
#include <cmath>

#include "domain/base/text.h"
#include "media/embed/clip_tokenizer.h"
#include "media/embed/embedder_error.h"
#include "media/embed/siglip_tokenizer.h"

namespace tarnix {

namespace fs = std::filesystem;

namespace {

// Nothing for an unknown shape and also for an empty one, where back() would be undefined; callers
// then supply their own default.
std::optional<std::int64_t> lastDimension(const std::optional<std::vector<std::int64_t>>& shape) {
    if (!shape || shape->empty()) return std::nullopt;
    return shape->back();
}

// Removes every "-image", not just a final one, so "a-image" and "a-image-image" both give "a".
std::string pairName(const fs::path& image) {
    std::string name = image.stem().string();
    for (std::size_t at; (at = name.find("-image")) != std::string::npos;) name.erase(at, 6);
    return name;
}

// The picture scaled to cover width x height and cropped about its centre.
Picture coverCrop(const Picture& picture, std::int64_t width, std::int64_t height) {
    // The larger ratio makes the picture cover both sides. For 1000x500 to 224x224 it is
    // max(0.224, 0.448) = 0.448, so a 500x500 piece is cut from x = 250, y = 0.
    const double scale = std::max(static_cast<double>(width) / static_cast<double>(picture.width()),
                                  static_cast<double>(height) / static_cast<double>(picture.height()));
    // Rounding can reach 0 for a very thin picture: 10x1 to 100x300 has scale 300, and 100 / 300
    // rounds to 0, which the clamp raises to 1.
    const auto cropWidth =
        std::clamp<std::int64_t>(std::llround(static_cast<double>(width) / scale), 1, picture.width());
    const auto cropHeight =
        std::clamp<std::int64_t>(std::llround(static_cast<double>(height) / scale), 1, picture.height());
    // The clamped rectangle lies inside the picture, so the crop exists.
    return picture
        .cropped((picture.width() - cropWidth) / 2, (picture.height() - cropHeight) / 2, cropWidth, cropHeight)
        ->resized(width, height);
}

} // namespace

std::optional<TorchEmbedder::ModelPair> TorchEmbedder::modelPair(const std::vector<std::string_view>& names,
                                                                 const fs::path& folder) {
    // Earlier names win, and a name counts only when both halves exist. With the error code, a
    // path that cannot be examined is passed over instead of throwing.
    for (std::string_view name : names) {
        ModelPair pair{folder / (std::string(name) + "-image" + std::string(modelFolderExtension)),
                       folder / (std::string(name) + "-text" + std::string(modelFolderExtension))};
        std::error_code error;
        if (fs::exists(pair.image, error) && fs::exists(pair.text, error)) return pair;
    }
    return std::nullopt;
}

TorchEmbedder::TorchEmbedder(const ModelPair& pair, ModelHome* home, const fs::path& resources)
    : name_(pairName(pair.image)), image_(pair.image, home), text_(pair.text, home) {
    dimension_ = lastDimension(image_.outputShape("embedding")).value_or(768);
    // The match is case-sensitive and decides the tokenizer, the template set and the context
    // length used when the text model does not tell its own.
    const bool sigLIP = name_.find("SigLIP") != std::string::npos;
    const std::int64_t contextLength = lastDimension(text_.inputShape("tokens")).value_or(sigLIP ? 64 : 77);
    if (sigLIP) {
        tokenizer_ = std::make_unique<SigLIPTokenizer>(contextLength, resources);
        templateSet_ = "raw";
    } else {
        tokenizer_ = std::make_unique<CLIPTokenizer>(contextLength, resources);
        templateSet_ = "generic";
    }
}

std::vector<float> TorchEmbedder::embedPicture(const Picture& picture) const {
    // A batch of one never takes the picture-by-picture route in embedPictures, so the two cannot
    // call each other without end.
    return embedPictures({picture}).front();
}

std::vector<std::vector<float>> TorchEmbedder::embedPictures(const std::vector<Picture>& pictures) const {
    if (pictures.empty()) return {};
    // The model must take four dimensions with three channels and a fixed size; its batch
    // dimension is not checked.
    const std::optional<std::vector<std::int64_t>> shape = image_.inputShape("image");
    if (!image_.hasInput("image") || !shape || shape->size() != 4 || (*shape)[1] != 3 || (*shape)[2] < 1 ||
        (*shape)[3] < 1)
        throw EmbedderError::badOutput("image model has no 'image' input");
    const std::int64_t height = (*shape)[2], width = (*shape)[3];
    std::vector<float> batch;
    batch.reserve(pictures.size() * static_cast<std::size_t>(3 * width * height));
    for (const Picture& picture : pictures) appendRGBPlanes(coverCrop(picture, width, height), batch);
    const auto count = static_cast<std::int64_t>(pictures.size());
    const ModelOutputs outputs = image_.predict({{"image", {count, 3, height, width}, std::move(batch)}});
    // An output that is not one vector of the dimension per picture is
    // judged picture by picture, so its error names one vector's length as
    // it would for a single picture.
    if (const auto found = outputs.find("embedding");
        count > 1 && found != outputs.end() &&
        static_cast<std::int64_t>(found->second.values.size()) != count * dimension_)
        return Embedder::embedPictures(pictures);
    const std::vector<float> values = readVector(outputs, "embedding", count * dimension_);
    std::vector<std::vector<float>> vectors;
    // Vector i is the slice from i * dimension_; with 768, picture 1 gets values 768 to 1535.
    for (std::int64_t i = 0; i < count; ++i)
        vectors.emplace_back(values.begin() + i * dimension_, values.begin() + (i + 1) * dimension_);
    return vectors;
}

std::vector<float> TorchEmbedder::embedText(std::string_view text) const {
    std::vector<std::int32_t> tokens = tokenizer_->encode(text);
    const auto count = static_cast<std::int64_t>(tokens.size());
    return readVector(text_.predict({{"tokens", {1, count}, std::move(tokens)}}), "embedding", dimension_);
}

void TorchEmbedder::warmUp(EmbedderTower tower) const {
    switch (tower) {
    case EmbedderTower::image:
        if (!image_.isLoaded()) image_.load();
        break;
    case EmbedderTower::text:
        // Embedding a short phrase runs the tokenizer and the model once, where the image tower is
        // only loaded.
        if (!text_.isLoaded()) embedText("a photo");
        break;
    }
}

std::vector<float> TorchEmbedder::readVector(const ModelOutputs& outputs, const std::string& name,
                                             std::int64_t expected) {
    const auto found = outputs.find(name);
    if (found == outputs.end()) throw EmbedderError::badOutput("missing " + name);
    // Only the total is compared, so shapes {768} and {1, 768} pass alike.
    const auto count = static_cast<std::int64_t>(found->second.values.size());
    if (count != expected)
        throw EmbedderError::badOutput(
            format("expected %lld got %lld", static_cast<long long>(expected), static_cast<long long>(count)));
    return found->second.values;
}

} // namespace tarnix
