/* Preloaded into the program by the launch tests: reading the packets of a
   file whose path holds the text TARNIX_TEST_CRASH_ON names ends the process
   with SIGSEGV, as a decoder that crashes on one file would. Opening and
   probing the file stay harmless, so the crash comes while the clip's
   pictures are under way. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>

#include <libavformat/avformat.h>

int av_read_frame(AVFormatContext* context, AVPacket* packet) {
    static int (*next)(AVFormatContext*, AVPacket*);
    if (!next) next = (int (*)(AVFormatContext*, AVPacket*))dlsym(RTLD_NEXT, "av_read_frame");
    const char* crashing = getenv("TARNIX_TEST_CRASH_ON");
    if (crashing && *crashing && context && context->url && strstr(context->url, crashing)) {
        /* No core file of it in the test's folder. */
        const struct rlimit none = {0, 0};
        setrlimit(RLIMIT_CORE, &none);
        raise(SIGSEGV);
    }
    return next(context, packet);
}
