/* Preloaded into the desktop tests of the sanitizer build: no library is
   unloaded before the process ends, so that what a library still holds
   stays reachable through it when LeakSanitizer looks. Mesa's GL driver,
   unloaded as the display closes, otherwise leaves its settings behind as
   leaks of a library no longer known. */
int dlclose(void* handle) {
    (void)handle;
    return 0;
}
