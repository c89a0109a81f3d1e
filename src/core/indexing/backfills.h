#pragma once

namespace tarnix {

class Studio;

// Fill gaps in the stored data of clips without indexing them again. None
// throws: a failing read counts as nothing to do, a failing write is
// ignored, and a clip that cannot be opened, read or probed stays a
// candidate for the next run.

// Queues for proxy writing every indexed clip with shots whose offline
// copies are not on disk, project by project; nothing without a frame
// encoder. Runs to the end before it returns.
void backfillProxies(Studio& studio);

// Reads, on a background thread, the source timecode and reel of indexed
// clips that never had them read, and logs "timecode backfill: read R of N
// clips" when it read any. A start while one runs does nothing.
void startTimecodeBackfill(Studio& studio);

// The same for the file sizes not recorded yet: "size backfill: read R of N
// clips".
void startBytesBackfill(Studio& studio);

} // namespace tarnix
