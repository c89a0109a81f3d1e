#pragma once

#include <vector>

#include "store/connection.h"
#include "store/studio_store.h"
#include "store/transcript_vectors.h"
#include "store/value.h"

namespace tarnix {

TranscriptVector transcriptVectorFromRow(const Statement& row);

// Every whole group of four bytes as a float; no length is required.
std::vector<float> floatsFromBlob(const Bytes& blob);

} // namespace tarnix
