#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/model_tensors.h"

namespace tarnix {

// libtorch lives in a module of its own (libtarnix_torch.so), loaded with the
// first model a process runs: libtorch brings some three hundred libraries
// (OpenCV and Qt 5 among them) whose loading and start-up cost a process most
// of a second, and most processes never run a model (no model files ship).

// One TorchScript module, loaded and in evaluation mode.
class TorchModule {
public:
    virtual ~TorchModule() = default;
    // forward's arguments after self, in order.
    virtual const std::vector<std::string>& inputs() const = 0;
    // One forward pass with an input for each of inputs(), in that order;
    // the entries of a dictionary result that map a text to a tensor.
    virtual ModelOutputs forward(const std::vector<const ModelInput*>& arguments) const = 0;
};

class TorchRuntime {
public:
    // Loads a TorchScript file; libtorch's errors are thrown unchanged.
    virtual std::unique_ptr<TorchModule> load(const std::filesystem::path& file) const = 0;
    // The size of libtorch's intra-op team of each thread that starts after
    // the call; its inter-op pool is one thread.
    virtual void setThreads(int each) const = 0;

protected:
    ~TorchRuntime() = default;
};

// The runtime, the module loaded on the first call (from the installed
// program's lib/tarnix/ folder, else the build's); throws an Error when it
// cannot be loaded. Any thread may call.
const TorchRuntime& torchRuntime();

// The team size libtorch's threads get: given to the runtime now when it is
// loaded, else when it loads.
void setTorchThreads(int each);

} // namespace tarnix
