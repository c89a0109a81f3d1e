#pragma once

namespace tarnix {

// Gives the pages of memory the process's threads have freed back to the
// system. The allocator keeps an arena for each thread that allocates and
// holds on to what is freed in it; indexing runs a thread per clip and
// stage, each recogniser alone frees about 100 MB as it ends, so over a
// day of footage much of what the process held was free memory of threads
// long gone. Call it before a large piece of work starts.
//
// The trim holds each arena in turn, the window's own among them, for as
// long as it takes to hand that arena's pages back: 30 to 150 ms while
// clips index. So it runs at most once a minute, whoever asks; true when
// this call took the minute's turn.
bool releaseFreedMemory();

} // namespace tarnix
