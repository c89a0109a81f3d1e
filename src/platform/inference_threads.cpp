#include "platform/inference_threads.h"

#include <algorithm>
#include <mutex>

#include <ATen/Parallel.h>
#include <c10/util/Exception.h>
#include <cblas.h>

#include "domain/base/cores.h"

namespace tarnix {

void setInferenceThreads(int threads) {
    const int each = std::max(1, static_cast<int>(usableCores()) / std::max(1, threads));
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
