/*
 * Hands out one mutex, built thread-safely on the first call.
 */
#include "domain/numeric/fft_planning.h"

namespace tarnix {

std::mutex& fftPlanning() {
    static std::mutex lock;
    return lock;
}

} // namespace tarnix
