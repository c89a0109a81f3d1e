#include "domain/base/freed_memory.h"

#include <malloc.h>

namespace tarnix {

void releaseFreedMemory() { ::malloc_trim(0); }

} // namespace tarnix
