#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "domain/footage/picture.h"
#include "platform/model_home.h"
#include "platform/model_tensors.h"

namespace tarnix {

class TorchModule;

// The picture as the image inputs take it: planes of red, green and blue
// in 0...1, appended to the values.
void appendRGBPlanes(const Picture& picture, std::vector<float>& values);

// One TorchScript model that ships with Tarnix: a folder "<name>.tsmodel"
// holding "model.pt", whose forward takes its inputs by name and returns a
// dictionary of named tensors, and "metadata.json", which declares their
// shapes. Loaded on first use, at most once per object, from the model
// home's kept copy when there is one. Any thread may call.
class CompiledModel {
public:
    // Touches no file.
    CompiledModel(std::filesystem::path url, ModelHome* home);
    ~CompiledModel();

    const std::filesystem::path& url() const { return url_; }
    // The folder's name without its extension, for the log.
    std::string name() const;
    bool isLoaded() const;
    // Loads the model unless it is loaded; the errors of loading are thrown
    // unchanged.
    void load() const;
    // Declared shapes: from "metadata.json" of the folder itself when it
    // has them, without loading; else the model is loaded (a failure is
    // thrown) and, as TorchScript declares no shapes, nothing is given.
    std::optional<std::vector<std::int64_t>> inputShape(std::string_view feature) const;
    std::optional<std::vector<std::int64_t>> outputShape(std::string_view feature) const;
    // Whether forward takes an input of that name; loads the model.
    bool hasInput(std::string_view feature) const;
    // One forward pass, loading the model first if need be; missing inputs
    // throw EmbedderError::badOutput, errors of the runtime are passed on.
    ModelOutputs predict(const std::vector<ModelInput>& inputs) const;

    // One shape from "metadata.json" of a model folder: the first element of
    // the top array, its "inputSchema" or "outputSchema", the entry whose
    // "name" is exactly the feature, its "shape" text such as
    // "[1, 3, 256, 256]" (pieces that are no integer are skipped). Nothing
    // for anything missing or unreadable, or when no integer is left.
    static std::optional<std::vector<std::int64_t>> metadataShape(const std::filesystem::path& folder,
                                                                  std::string_view schemaKey, std::string_view feature);

private:
    const TorchModule& loaded() const;

    std::filesystem::path url_;
    ModelHome* home_;
    mutable std::mutex lock_;
    mutable std::unique_ptr<const TorchModule> loaded_;
};

} // namespace tarnix
