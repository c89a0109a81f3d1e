#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "domain/base/id.h"

namespace tarnix {

class Studio;

// Records that the shot was kept (or not) for the query's free text, with
// the text's "generic" query vector, replacing an earlier row of the same
// exact text and shot. A text of blanks and tabs records nothing. Fails with
// the embedder's or the store's error.
void recordFeedback(Studio& studio, std::string_view query, ShotID shot, bool positive);

// The command "train_adapter": trains the adapter on the positive feedback
// of indexed shots, leaving out one query's rows (any case), stores it and
// puts it in use; returns the samples it used. 0 means no adapter could be
// trained, and the stored one is deleted. Store errors are thrown and leave
// the adapter in use as it was.
std::int64_t trainAdapter(Studio& studio, const std::optional<std::string>& leavingOut, float lambda);

// The adapter in use, read from the store on first use. A failed read
// counts as no adapter until the studio is opened again.
const std::optional<std::vector<float>>& adapter(Studio& studio);

} // namespace tarnix
