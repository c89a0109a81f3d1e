#include "platform/inference_threads.h"

#include <algorithm>

#include <cblas.h>

#include "domain/base/cores.h"
#include "platform/torch_runtime.h"

namespace tarnix {

void setInferenceThreads(int threads) {
    const int each = std::max(1, static_cast<int>(usableCores()) / std::max(1, threads));
    // Debian's OpenBLAS is its pthreads build: its pool is its own, and no
    // OpenMP setting reaches it.
    openblas_set_num_threads(each);
    setTorchThreads(each);
}

} // namespace tarnix
