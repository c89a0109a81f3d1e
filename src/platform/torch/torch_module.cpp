// The model runtime's module: everything of Tarnix that calls libtorch, loaded
// by platform/torch_runtime.cpp with the first model.
#include <cstring>
#include <mutex>

#include <ATen/Parallel.h>
#include <c10/util/Exception.h>
#include <torch/script.h>

#include "platform/torch_runtime.h"

namespace tarnix {
namespace {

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

class LoadedModule final : public TorchModule {
public:
    explicit LoadedModule(const std::filesystem::path& file) : module_(torch::jit::load(file.string())) {
        module_.eval();
        const auto& arguments = module_.get_method("forward").function().getSchema().arguments();
        for (std::size_t i = 1; i < arguments.size(); ++i) inputs_.push_back(arguments[i].name());
    }

    const std::vector<std::string>& inputs() const override { return inputs_; }

    ModelOutputs forward(const std::vector<const ModelInput*>& arguments) const override {
        std::vector<torch::jit::IValue> values;
        for (const ModelInput* input : arguments) values.push_back(inputTensor(*input));
        const c10::InferenceMode inference;
        const torch::jit::IValue result = module_.get_method("forward")(std::move(values));
        ModelOutputs outputs;
        if (!result.isGenericDict()) return outputs;
        for (const auto& entry : result.toGenericDict())
            if (entry.key().isString() && entry.value().isTensor())
                outputs.emplace(entry.key().toStringRef(), outputOf(entry.value().toTensor()));
        return outputs;
    }

private:
    torch::jit::Module module_;
    std::vector<std::string> inputs_;
};

class Runtime final : public TorchRuntime {
public:
    std::unique_ptr<TorchModule> load(const std::filesystem::path& file) const override {
        return std::make_unique<LoadedModule>(file);
    }

    void setThreads(int each) const override {
        // libtorch's backend here is OpenMP (oneDNN's convolutions share its
        // teams). The count is kept process-wide, and each thread applies it
        // to its own team at its first parallel operator.
        at::set_num_threads(each);
        static std::once_flag interOp;
        std::call_once(interOp, [] {
            try {
                at::set_num_interop_threads(1);
            } catch (const c10::Error&) {
                // The inter-op pool started before this call and keeps its
                // size; TorchScript models without fork never give it work.
            }
        });
    }
};

} // namespace
} // namespace tarnix

extern "C" __attribute__((visibility("default"))) const tarnix::TorchRuntime* tarnixTorchRuntime() {
    static const tarnix::Runtime runtime;
    return &runtime;
}
