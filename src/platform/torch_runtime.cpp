/*
 * Loads the libtorch module on first demand and hands every later caller the same runtime. One
 * mutex guards both the runtime pointer and the wished team size, so the size may be set before or
 * after loading. A load that throws leaves the pointer null, and the next call tries again.
 */
#include "platform/torch_runtime.h"

#include <dlfcn.h>

#include <mutex>
#include <optional>

#include "domain/base/error.h"

namespace tarnix {

namespace fs = std::filesystem;

namespace {

struct Loaded {
    std::mutex lock;
    const TorchRuntime* runtime = nullptr;
    // Empty until a size is asked for; the runtime is then left at its own setting.
    std::optional<int> threads;
};

Loaded& loaded() {
    static Loaded shared;
    return shared;
}

fs::path modulePath() {
    std::error_code error;
    // The link gives the running program's real path, so the module is found whatever the working
    // directory.
    const fs::path program = fs::read_symlink("/proc/self/exe", error);
    if (!error) {
        const fs::path installed = program.parent_path() / TARNIX_TORCH_MODULE_FROM_PROGRAM;
        if (fs::is_regular_file(installed, error)) return installed;
    }
    return TARNIX_TORCH_MODULE;
}

} // namespace

const TorchRuntime& torchRuntime() {
    Loaded& state = loaded();
    const std::lock_guard guard(state.lock);
    if (state.runtime != nullptr) return *state.runtime;
    const fs::path path = modulePath();
    // Never closed: libtorch cannot be unloaded. Local, so that the hundreds
    // of libraries it brings stay out of the program's own lookups.
    void* module = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) throw Error("The model runtime could not be loaded (" + std::string(::dlerror()) + ").");
    using Entry = const TorchRuntime* (*)();
    const auto entry = reinterpret_cast<Entry>(::dlsym(module, "tarnixTorchRuntime"));
    if (entry == nullptr) throw Error("The model runtime " + path.string() + " is damaged.");
    state.runtime = entry();
    // Hands over a size set before the load, still under the lock, before any caller has the
    // runtime.
    if (state.threads) state.runtime->setThreads(*state.threads);
    return *state.runtime;
}

void setTorchThreads(int each) {
    Loaded& state = loaded();
    const std::lock_guard guard(state.lock);
    state.threads = each;
    if (state.runtime != nullptr) state.runtime->setThreads(each);
}

} // namespace tarnix
