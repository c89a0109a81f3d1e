#pragma once

#include <chrono>
#include <stop_token>

#include "domain/base/date.h"

namespace tarnix {

class Studio;

// The studio's one clock is its indexer's, which tests step by hand. These
// read it for the areas that may not see the indexer; they are defined
// where the studio is put together (core/service/studio_parts.cpp).

// Wall-clock time, by which claims and timing rows are stamped.
Date wallClock(const Studio& studio);

// Returns early, at once, when the stop is requested. Any thread may call
// it while the studio stands.
void sleepOnClock(const Studio& studio, std::chrono::steady_clock::duration duration, std::stop_token stop);

// The seconds a file must stand still to be taken as written: the
// indexer's, which tests shorten.
double fileSettleTime(const Studio& studio);
// The seconds a folder files were arriving in is looked at after it last
// changed: the indexer's, which tests shorten.
double arrivalSpan(const Studio& studio);

} // namespace tarnix
