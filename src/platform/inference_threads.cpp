#include "platform/inference_threads.h"

#include <sched.h>

#include <algorithm>
#include <mutex>
#include <thread>

#include <ATen/Parallel.h>
#include <c10/util/Exception.h>
#include <cblas.h>

namespace tarnix {

namespace {

// The cores the process may use, which a container or taskset may make
// fewer than the machine has.
int usableCores() {
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0) return CPU_COUNT(&set);
    return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

} // namespace

void setInferenceThreads(int threads) {
    const int each = std::max(1, usableCores() / std::max(1, threads));
    // Debian's OpenBLAS is its pthreads build: its pool is its own, and no
    // OpenMP setting reaches it.
    openblas_set_num_threads(each);
    // libtorch's backend here is OpenMP (oneDNN's convolutions share its
    // teams). The count is kept process-wide, and each thread applies it to
    // its own team at its first parallel operator.
    at::set_num_threads(each);
    static std::once_flag interOp;
    std::call_once(interOp, [] {
        try {
            at::set_num_interop_threads(1);
        } catch (const c10::Error&) {
            // The inter-op pool started before this call and keeps its size;
            // TorchScript models without fork never give it work.
        }
    });
}

} // namespace tarnix
