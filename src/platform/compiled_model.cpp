#include "platform/compiled_model.h"

#include <chrono>
#include <cstring>

#include <nlohmann/json.hpp>
#include <torch/script.h>

#include "domain/base/log.h"
#include "domain/base/text.h"
#include "media/embed/embedder_error.h"
#include "media/whole_file.h"
#include "platform/model_home.h"

namespace tarnix {

namespace fs = std::filesystem;

namespace {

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
            if (used == piece.size()) shape.push_back(value);
        } catch (const std::exception&) {}
    }
    return shape;
}

torch::Tensor inputTensor(const ModelInput& input) {
    return std::visit(
        [&](const auto& values) {
            using Value = typename std::decay_t<decltype(values)>::value_type;
            const auto type = std::is_same_v<Value, float> ? torch::kFloat32 : torch::kInt32;
            torch::Tensor tensor = torch::zeros(input.shape, torch::TensorOptions().dtype(type));
            const auto count = std::min<std::size_t>(values.size(), static_cast<std::size_t>(tensor.numel()));
            std::memcpy(tensor.data_ptr(), values.data(), count * sizeof(Value));
            return tensor;
        },
        input.values);
}

ModelOutput outputOf(const torch::Tensor& tensor) {
    const torch::Tensor floats = tensor.to(torch::kFloat32).contiguous();
    ModelOutput output{floats.sizes().vec(), std::vector<float>(static_cast<std::size_t>(floats.numel()))};
    std::memcpy(output.values.data(), floats.data_ptr<float>(), output.values.size() * sizeof(float));
    return output;
}

} // namespace

void appendRGBPlanes(const Picture& picture, std::vector<float>& values) {
    const auto plane = static_cast<std::size_t>(picture.width() * picture.height());
    const std::size_t base = values.size();
    values.resize(base + 3 * plane);
    const std::vector<std::uint8_t>& rgba = picture.rgba();
    for (std::size_t i = 0; i < plane; ++i)
        for (std::size_t c = 0; c < 3; ++c) values[base + c * plane + i] = static_cast<float>(rgba[4 * i + c]) / 255.0f;
}

struct CompiledModel::Loaded {
    torch::jit::Module module;
    std::vector<std::string> inputs; // forward's arguments after self, in order
};

CompiledModel::CompiledModel(fs::path url, ModelHome* home) : url_(std::move(url)), home_(home) {}

CompiledModel::~CompiledModel() = default;

std::string CompiledModel::name() const { return url_.stem().string(); }

bool CompiledModel::isLoaded() const {
    const std::lock_guard guard(lock_);
    return loaded_ != nullptr;
}

void CompiledModel::load() const { loaded(); }

const CompiledModel::Loaded& CompiledModel::loaded() const {
    const std::lock_guard guard(lock_);
    if (loaded_) return *loaded_;
    const auto start = std::chrono::steady_clock::now();
    const auto loadFolder = [](const fs::path& folder) {
        auto model = std::make_unique<Loaded>();
        model->module = torch::jit::load((folder / "model.pt").string());
        model->module.eval();
        const auto& arguments = model->module.get_method("forward").function().getSchema().arguments();
        for (std::size_t i = 1; i < arguments.size(); ++i) model->inputs.push_back(arguments[i].name());
        return model;
    };
    const fs::path candidate = home_ != nullptr ? home_->keep(url_) : url_;
    try {
        loaded_ = loadFolder(candidate);
    } catch (const std::exception& error) {
        if (candidate == url_) throw;
        modelsLog().error(
            format("the kept copy of %s would not load, using the bundle's: %s", name().c_str(), error.what()));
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
    const std::vector<std::string>& inputs = loaded().inputs;
    return std::find(inputs.begin(), inputs.end(), feature) != inputs.end();
}

ModelOutputs CompiledModel::predict(const std::vector<ModelInput>& inputs) const {
    const Loaded& model = loaded();
    std::vector<torch::jit::IValue> arguments;
    for (const std::string& name : model.inputs) {
        const auto input =
            std::find_if(inputs.begin(), inputs.end(), [&](const ModelInput& each) { return each.name == name; });
        if (input == inputs.end()) throw EmbedderError::badOutput(this->name() + " was given no '" + name + "' input");
        arguments.push_back(inputTensor(*input));
    }
    const c10::InferenceMode inference;
    const torch::jit::IValue result = model.module.get_method("forward")(std::move(arguments));
    ModelOutputs outputs;
    if (!result.isGenericDict()) return outputs;
    for (const auto& entry : result.toGenericDict())
        if (entry.key().isString() && entry.value().isTensor())
            outputs.emplace(entry.key().toStringRef(), outputOf(entry.value().toTensor()));
    return outputs;
}

std::optional<std::vector<std::int64_t>> CompiledModel::metadataShape(const fs::path& folder,
                                                                      std::string_view schemaKey,
                                                                      std::string_view feature) {
    if (folder.extension() != modelFolderExtension) return std::nullopt;
    try {
        const nlohmann::json document = nlohmann::json::parse(readWholeFile(folder / "metadata.json"));
        if (!document.is_array() || document.empty() || !document.front().is_object()) return std::nullopt;
        const auto schema = document.front().find(schemaKey);
        if (schema == document.front().end() || !schema->is_array()) return std::nullopt;
        for (const nlohmann::json& entry : *schema) {
            if (!entry.is_object()) return std::nullopt;
            const auto name = entry.find("name");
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
