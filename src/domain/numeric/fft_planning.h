#pragma once

#include <mutex>

namespace tarnix {

// FFTW's planner keeps process-wide state: making or destroying a plan is
// not safe beside any other, whichever layer calls it; executing a plan is.
// Every plan in the process is made and destroyed holding this one lock.
std::mutex& fftPlanning();

} // namespace tarnix
