/*
 * Loads a model folder at first need, runs it, and answers questions about its inputs and shapes.
 * The method loaded is the one way to the module: under the lock it loads from the copy that
 * ModelHome keeps, or else from the original folder, and hasInput and predict go through it. Shape
 * questions are answered from metadata.json without the module where possible; otherwise they load
 * the model, which lets a load failure reach the caller, and return nothing. appendRGBPlanes
 * stands apart and turns a picture into input values.
 */
#include "platform/compiled_model.h"

#include <chrono>

#include <nlohmann/json.hpp>

#include "domain/base/log.h"
#include "domain/base/text.h"
#include "media/embed/embedder_error.h"
#include "media/whole_file.h"
#include "platform/model_home.h"
#include "platform/torch_runtime.h"

namespace tarnix {

namespace fs = std::filesystem;

namespace {

// Reads "[1, 3, 224, 224]" as 1, 3, 224, 224. Brackets and spaces go from both ends, then each
// piece between commas is parsed by itself; a piece that is empty, no whole number or out of range
// is left out.
std::vector<std::int64_t> shapeFromText(std::string_view text) {
    const auto isTrimmed = [](char c) { return c == '[' || c == ']' || c == ' '; };
    while (!text.empty() && isTrimmed(text.front())) text.remove_prefix(1);
    while (!text.empty() && isTrimmed(text.back())) text.remove_suffix(1);
    std::vector<std::int64_t> shape;
    while (!text.empty()) {
        const std::size_t comma = text.find(',');
        std::string piece(text.substr(0, comma));
        text = comma == std::string_view::npos ? std::string_view() : text.substr(comma + 1);
        const std::size_t first = piece.find_first_not_of(" \t\n\r\f\v");
        if (first == std::string::npos) continue;
        piece = piece.substr(first, piece.find_last_not_of(" \t\n\r\f\v") - first + 1);
        std::size_t used = 0;
        try {
            const long long value = std::stoll(piece, &used, 10);
            // stoll stops at the first character it cannot use, so "3a" would pass as 3 without
            // this comparison.
            if (used == piece.size()) shape.push_back(value);
        } catch (const std::exception&) {}
    }
    return shape;
}

} // namespace

// Appends after what values already holds, so several pictures can follow each other: all reds,
// then all greens, then all blues, scaled to 0 to 1, without alpha. In a 2 by 2 picture a plane is
// 4 values, so the green of pixel 2 is read from byte 9 and lands at base + 6.
void appendRGBPlanes(const Picture& picture, std::vector<float>& values) {
    const auto plane = static_cast<std::size_t>(picture.width() * picture.height());
    const std::size_t base = values.size();
    values.resize(base + 3 * plane);
    const std::vector<std::uint8_t>& rgba = picture.rgba();
    for (std::size_t i = 0; i < plane; ++i)
        for (std::size_t c = 0; c < 3; ++c) values[base + c * plane + i] = static_cast<float>(rgba[4 * i + c]) / 255.0f;
}

// The home may be null, and the model then loads straight from its own folder. A home that is
// given is used at the first load, so it has to exist until then.
CompiledModel::CompiledModel(fs::path url, ModelHome* home) : url_(std::move(url)), home_(home) {}

CompiledModel::~CompiledModel() = default;

std::string CompiledModel::name() const { return url_.stem().string(); }

bool CompiledModel::isLoaded() const {
    const std::lock_guard guard(lock_);
    return loaded_ != nullptr;
}

void CompiledModel::load() const { loaded(); }

const TorchModule& CompiledModel::loaded() const {
    // Held through the whole load, so threads that ask meanwhile wait and then share the one
    // module; isLoaded waits too. A load that throws leaves loaded_ empty, and the next call tries
    // again.
    const std::lock_guard guard(lock_);
    if (loaded_) return *loaded_;
    const auto start = std::chrono::steady_clock::now();
    const TorchRuntime& runtime = torchRuntime();
    const auto loadFolder = [&](const fs::path& folder) { return runtime.load(folder / "model.pt"); };
    const fs::path candidate = home_ != nullptr ? home_->keep(url_) : url_;
    try {
        loaded_ = loadFolder(candidate);
    } catch (const std::exception& error) {
        // The original folder itself failed, so there is nothing to fall back on and the caller
        // gets the error.
        if (candidate == url_) throw;
        modelsLog().error(
            format("the kept copy of %s would not load, using the bundle's: %s", name().c_str(), error.what()));
        // Discarded before the second load, so the failed copy is given up even if the original
        // does not load either.
        home_->discard(candidate);
        loaded_ = loadFolder(url_);
    }
    const double milliseconds =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    modelsLog().info(format("loaded %s in %.*f ms", name().c_str(), 0, milliseconds));
    return *loaded_;
}

std::optional<std::vector<std::int64_t>> CompiledModel::inputShape(std::string_view feature) const {
    if (auto shape = metadataShape(url_, "inputSchema", feature)) return shape;
    load();
    return std::nullopt;
}

std::optional<std::vector<std::int64_t>> CompiledModel::outputShape(std::string_view feature) const {
    if (auto shape = metadataShape(url_, "outputSchema", feature)) return shape;
    load();
    return std::nullopt;
}

bool CompiledModel::hasInput(std::string_view feature) const {
    const std::vector<std::string>& inputs = loaded().inputs();
    return std::find(inputs.begin(), inputs.end(), feature) != inputs.end();
}

ModelOutputs CompiledModel::predict(const std::vector<ModelInput>& inputs) const {
    const TorchModule& model = loaded();
    std::vector<const ModelInput*> arguments;
    // The module takes its arguments by position, so they are lined up in the order of its own
    // input names. Inputs it does not name are ignored, and a missing one throws. The pointers
    // refer to the caller's list, which stays in place during forward.
    for (const std::string& name : model.inputs()) {
        const auto input =
            std::find_if(inputs.begin(), inputs.end(), [&](const ModelInput& each) { return each.name == name; });
        if (input == inputs.end()) throw EmbedderError::badOutput(this->name() + " was given no '" + name + "' input");
        arguments.push_back(&*input);
    }
    return model.forward(arguments);
}

std::optional<std::vector<std::int64_t>> CompiledModel::metadataShape(const fs::path& folder,
                                                                      std::string_view schemaKey,
                                                                      std::string_view feature) {
    if (folder.extension() != modelFolderExtension) return std::nullopt;
    // Metadata is optional here: an exception from reading or parsing it ends as no answer, not as
    // a failure.
    try {
        const nlohmann::json document = nlohmann::json::parse(readWholeFile(folder / "metadata.json"));
        if (!document.is_array() || document.empty() || !document.front().is_object()) return std::nullopt;
        const auto schema = document.front().find(schemaKey);
        if (schema == document.front().end() || !schema->is_array()) return std::nullopt;
        for (const nlohmann::json& entry : *schema) {
            if (!entry.is_object()) return std::nullopt;
            const auto name = entry.find("name");
            // Entries for other features are passed over, but once the name matches, a missing,
            // non-text or empty shape ends the search with no answer.
            if (name == entry.end() || !name->is_string() || name->get_ref<const std::string&>() != feature) continue;
            const auto shape = entry.find("shape");
            if (shape == entry.end() || !shape->is_string()) return std::nullopt;
            std::vector<std::int64_t> dimensions = shapeFromText(shape->get_ref<const std::string&>());
            if (dimensions.empty()) return std::nullopt;
            return dimensions;
        }
    } catch (const std::exception&) {}
    return std::nullopt;
}

} // namespace tarnix
