/* Preloaded into the program by the launch tests: a file whose path holds
   the text TARNIX_TEST_CRASH_ON ends the process as a decoder that breaks on
   one file would. TARNIX_TEST_CRASH_IN says where: "read" (the default),
   as its packets are read, so that the end comes while the clip's pictures
   are under way; "open", as the file is opened, which its probe does first.
   TARNIX_TEST_CRASH_HOW says how: "segv" (the default) raises SIGSEGV,
   "kill" SIGKILL (as the system's out-of-memory killer ends a process,
   leaving no record), "overflow" runs the thread out of stack. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>

#include <libavformat/avformat.h>

static int chosen(const char* variable, const char* value, int otherwise) {
    const char* set = getenv(variable);
    return set && *set ? strcmp(set, value) == 0 : otherwise;
}

/* Each frame kept and used after the call below it, so that no compiler
   turns the recursion into a loop. */
static int deeper(volatile char* above) {
    volatile char frame[4096];
    frame[0] = above[0];
    // Never so: the frames all hold 1.
    if (frame[0] == 0) return 0;
    return deeper(frame) + frame[1];
}

/* Ends the process when the file is the one and this is the place. */
static void crashIf(int here, const char* url) {
    const char* crashing = getenv("TARNIX_TEST_CRASH_ON");
    if (!here || !crashing || !*crashing || !url || !strstr(url, crashing)) return;
    /* No core file of it in the test's folder. */
    const struct rlimit none = {0, 0};
    setrlimit(RLIMIT_CORE, &none);
    if (chosen("TARNIX_TEST_CRASH_HOW", "kill", 0)) raise(SIGKILL);
    if (chosen("TARNIX_TEST_CRASH_HOW", "overflow", 0)) {
        volatile char start[1] = {1};
        deeper(start);
    }
    raise(SIGSEGV);
}

int av_read_frame(AVFormatContext* context, AVPacket* packet) {
    static int (*next)(AVFormatContext*, AVPacket*);
    if (!next) next = (int (*)(AVFormatContext*, AVPacket*))dlsym(RTLD_NEXT, "av_read_frame");
    crashIf(chosen("TARNIX_TEST_CRASH_IN", "read", 1), context ? context->url : NULL);
    return next(context, packet);
}

int avformat_open_input(AVFormatContext** context, const char* url, const AVInputFormat* format,
                        AVDictionary** options) {
    static int (*next)(AVFormatContext**, const char*, const AVInputFormat*, AVDictionary**);
    if (!next)
        next = (int (*)(AVFormatContext**, const char*, const AVInputFormat*, AVDictionary**))dlsym(
            RTLD_NEXT, "avformat_open_input");
    crashIf(chosen("TARNIX_TEST_CRASH_IN", "open", 0), url);
    return next(context, url, format, options);
}
