#pragma once

namespace tarnix {

// Shares the cores this process may run on among the threads that run
// models at the same time (the indexer's inference threads, a rerank
// thread among them). Each of them computes on cores / threads threads, at
// least one: libtorch's intra-op team and OpenBLAS's pool, which libtorch's
// matrix products use, are both set to that, and libtorch's inter-op pool to
// one thread. Left alone, OpenBLAS keeps a pool as large as the machine
// whatever libtorch is told, and a few inference threads ask for several
// times the cores.
//
// Process-wide. Call it once before the inference threads run a model: a
// thread takes its team size at its first model call and keeps it. A count
// below 1 counts as 1.
void setInferenceThreads(int threads);

} // namespace tarnix
