/* Preloaded into the program by the quit tests: the first time it asks for
   the status of a path that holds the text TARNIX_TEST_HANG_ON names, the
   call waits, as one on a network drive that stopped answering waits, until
   someone opens the FIFO TARNIX_TEST_HANG_FIFO names for writing; for ever
   when nobody does. The file <FIFO>.held says that the call waits. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

int stat(const char* path, struct stat* status) {
    static int (*next)(const char*, struct stat*);
    if (!next) next = (int (*)(const char*, struct stat*))dlsym(RTLD_NEXT, "stat");
    const char* hanging = getenv("TARNIX_TEST_HANG_ON");
    const char* fifo = getenv("TARNIX_TEST_HANG_FIFO");
    static int waited;
    if (hanging && *hanging && fifo && *fifo && strstr(path, hanging) &&
        !__atomic_exchange_n(&waited, 1, __ATOMIC_SEQ_CST)) {
        char held[4096];
        snprintf(held, sizeof held, "%s.held", fifo);
        const int told = open(held, O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        if (told >= 0) close(told);
        /* Opening a FIFO to read waits for a writer. */
        const int waited = open(fifo, O_RDONLY | O_CLOEXEC);
        if (waited >= 0) close(waited);
    }
    return next(path, status);
}
