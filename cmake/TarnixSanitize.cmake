# TARNIX_SANITIZE=address,undefined or =thread: every library, program and
# test built under those sanitizers, in a build folder of its own (the verb
# "scripts/dev.sh sanitize" makes one). Any report stops the program, so it
# fails the test that caused it. What the runtime reads at start (the
# suppressions of third-party libraries) is in scripts/sanitizers/.
set(TARNIX_SANITIZE "" CACHE STRING "Sanitizers for the whole build: address,undefined or thread")

if(TARNIX_SANITIZE)
  if(NOT TARNIX_SANITIZE MATCHES "^(address,undefined|address|undefined|thread)$")
    message(FATAL_ERROR "TARNIX_SANITIZE takes address,undefined or thread, not \"${TARNIX_SANITIZE}\".")
  endif()
  if(TARNIX_FUZZ)
    message(FATAL_ERROR "TARNIX_FUZZ brings its own sanitizers: configure it in a build folder without TARNIX_SANITIZE.")
  endif()
  # Line tables only: enough for a report to name the line, without the
  # size and link time of full debug information. Everything at -Og, the
  # libraries too: g++ compiles instrumented code slowly, the more the more
  # it optimises (a unity batch of the engine: about three times as long at
  # -O3 as at -O1, and twice as long at -O1 as at -Og), while the tests'
  # time goes mostly to the uninstrumented media and model libraries.
  add_compile_options(-fsanitize=${TARNIX_SANITIZE} -fno-sanitize-recover=all -fno-omit-frame-pointer -g1 -Og)
  add_link_options(-fsanitize=${TARNIX_SANITIZE})
  # asio recycles its handlers' memory behind std::atomic_thread_fence,
  # which ThreadSanitizer does not model; GCC warns of each such fence.
  if(TARNIX_SANITIZE STREQUAL "thread")
    add_compile_options(-Wno-tsan)
  endif()
  # QtWebEngine (Chromium) frees some of its own objects with another size
  # than they were made with (under ~WebContentsAdapter), a report ASan's
  # suppression files cannot name: the tests of programs that load it run
  # without that one check.
  if(TARNIX_SANITIZE MATCHES "address")
    set(TARNIX_WEBENGINE_TEST_ENV ENVIRONMENT_MODIFICATION "ASAN_OPTIONS=string_append::new_delete_type_mismatch=0")
  endif()
endif()
