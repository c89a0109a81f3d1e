#pragma once


#include "store/connection.h"
#include "store/shot_text.h"
#include "store/studio_store.h"

namespace tarnix {

// Keeps shot_text_fts in step with every delete of a "text" row made on
// the connection, cascades from shot, clip and project deletes included.
void keepShotTextInStep(Connection& conn);

} // namespace tarnix
