#!/usr/bin/env bash
# The entry points of the README: "start" sets up, builds and runs Tarnix;
# "test" sets up, builds and runs every test: the windows' tests (with the
# panel's and the insert helper's) in build/, beside the programs, and the
# engine's tests, built without the windows under AddressSanitizer with
# UndefinedBehaviorSanitizer, in build-asan-engine/; and the fuzz programs
# over their kept inputs. "sanitize" and "sanitize-thread" build everything
# under AddressSanitizer with UndefinedBehaviorSanitizer, or under
# ThreadSanitizer, each in a build folder of its own, and run the tests there
# (further arguments go to ctest, e.g. -LE slow or -R 'Indexer|Claims';
# with TARNIX_WINDOWS=OFF the windows, the panel and the insert helper are
# left out, in a folder of its own: the engine alone, the test command's
# folder); "clang" puts the whole tree through clang's front end in
# build-clang/: a check that it compiles there too, whose warnings are not
# g++'s.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${TARNIX_BUILD_DIR:-$root/build}
jobs=${TARNIX_JOBS:-$(nproc)}
# Tests run one to a core: ctest counts a test that keeps several cores
# busy (speech, floods of clients, whole indexing runs) as that many, so
# what runs at once fits the cores, and a test's threads are not left
# waiting behind other tests' for longer than its waits allow.
test_jobs=${TARNIX_TEST_JOBS:-$jobs}
# Paths inside the tree reach ccache relative to it, so another clone of
# the same code (CI's) finds what this machine compiled before. The
# sanitizer builds carry line tables, which ccache would otherwise key by
# the build folder's own path.
export CCACHE_BASEDIR=$root
export CCACHE_NOHASHDIR=1
# shellcheck source=scripts/timed.sh
source "$root/scripts/timed.sh"

# What the sanitizer runtimes read, given to the builds too: a build runs
# each test program once to list its tests. Reports carry a stack with lines.
supp=$root/scripts/sanitizers
sanitizer_env=(
  ASAN_OPTIONS=detect_leaks=1:detect_stack_use_after_return=1:strict_init_order=1:check_initialization_order=1
  LSAN_OPTIONS=suppressions=$supp/lsan.supp:print_suppressions=0
  UBSAN_OPTIONS=suppressions=$supp/ubsan.supp:print_stacktrace=1:halt_on_error=1
  TSAN_OPTIONS=suppressions=$supp/tsan.supp:halt_on_error=1:second_deadlock_stack=1
)

# configure <folder> [-D<name>=<value>...]: sets the folder up, then
# configures it again where its cache holds another value of a setting.
configure() {
  local folder=$1 setting
  shift
  TARNIX_BUILD_DIR=$folder timed "set-up of ${folder##*/}/" bash "$root/scripts/setup.sh" "$@"
  for setting in "$@"; do
    setting=${setting#-D}
    if ! grep -qxE "${setting%%=*}:[A-Z]+=${setting#*=}" "$folder/CMakeCache.txt"; then
      cmake -S "$root" -B "$folder" "$@" >/dev/null
      return
    fi
  done
}

# What build/ holds, whichever verb configures it: the programs and the
# windows' tests; the engine's tests are built in the sanitizer folder.
programs=(-DTARNIX_ENGINE_TESTS=OFF)

# build_folder <folder>; run_tests <folder> [ctest arguments...]
build_folder() {
  timed "build of ${1##*/}/" cmake --build "$1" -j "$jobs"
}
# Each run's output is kept in its folder, so that the cases that failed in
# it can be named again once every run is over (failed_cases).
run_tests() {
  local folder=$1
  shift
  mkdir -p "$folder/Testing"
  timed "tests of ${folder##*/}/" ctest --test-dir "$folder" --output-on-failure -j "$test_jobs" "$@" 2>&1 |
    tee "$folder/Testing/run.log"
}
# failed_cases <folder>...: the cases each folder's last run failed, as
# ctest listed them at that run's end: the last lines of the whole test
# command, where a case that failed in the first folder would otherwise lie
# far above the second folder's passing output.
failed_cases() {
  local folder cases
  for folder in "$@"; do
    cases=$(awk '/^The following tests FAILED:/ { listed = 1; next }
      listed && /^[[:space:]]+[0-9]+ - / { print; next }
      { listed = 0 }' "$folder/Testing/run.log" 2>/dev/null)
    [[ -z $cases ]] || printf 'failed in %s/:\n%s\n' "${folder##*/}" "$cases"
  done
}

# The fuzz programs, built with clang in a folder of their own, each read
# their seeds and the crash inputs kept so far once: they stay buildable, and
# a mended crash stays mended.
fuzz_corpora() {
  local fuzz=$root/build-fuzz program name log
  [[ -f $fuzz/build.ninja ]] || cmake -S "$root" -B "$fuzz" -G Ninja -DCMAKE_C_COMPILER=clang \
    -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache \
    -DTARNIX_FUZZ=ON -DTARNIX_TESTS=OFF >/dev/null
  timed "build of build-fuzz/" cmake --build "$fuzz" -j "$jobs"
  for program in "$fuzz"/fuzz/*_fuzzer; do
    name=$(basename "$program" _fuzzer)
    log=$fuzz/$name.log
    if ! "$program" -runs=0 "$root/fuzz/corpus/$name" >"$log" 2>&1; then
      cat "$log" >&2
      echo "fuzz: $name fails on fuzz/corpus/$name" >&2
      return 1
    fi
  done
}

# The desktop entry, icon and studio type in the user's own data folder,
# pointing at this build, so that the desktop lists Tarnix, opens studios
# and media with it and shows its launcher progress.
install_desktop_entry() {
  local data=${XDG_DATA_HOME:-$HOME/.local/share} entry=$root/resources/desktop
  mkdir -p "$data/applications" "$data/icons/hicolor/scalable/apps" "$data/mime/packages"
  sed "s|^Exec=tarnix |Exec=\"$build/src/app/tarnix\" |" "$entry/tarnix.desktop" >"$data/applications/tarnix.desktop"
  cp "$entry/tarnix.svg" "$data/icons/hicolor/scalable/apps/tarnix.svg"
  cp "$entry/tarnix-mime.xml" "$data/mime/packages/tarnix.xml"
  if command -v update-mime-database >/dev/null 2>&1; then update-mime-database "$data/mime" >/dev/null 2>&1 || true; fi
  if command -v update-desktop-database >/dev/null 2>&1; then
    update-desktop-database "$data/applications" >/dev/null 2>&1 || true
  fi
}

# The whole tree, every program, test and benchmark included, put through clang's
# front end with our warnings as errors: no code is made and nothing linked
# (scripts/syntax_only.sh launches every compile and link there), so the
# test programs list their tests only when ctest would run them, which it
# never does in that folder. Each folder of a target is one batch there:
# parsing is mostly headers, read once a batch (two batches of eight test
# files took 13.6 s, the sixteen together 8.4 s).
clang_check() {
  local clang=$root/build-clang launcher=$root/scripts/syntax_only.sh
  cmake -S "$root" -B "$clang" -G Ninja -DCMAKE_BUILD_TYPE=None -DCMAKE_C_COMPILER=clang \
    -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER_LAUNCHER="$launcher" -DCMAKE_CXX_COMPILER_LAUNCHER="$launcher" \
    -DCMAKE_C_LINKER_LAUNCHER="$launcher" -DCMAKE_CXX_LINKER_LAUNCHER="$launcher" \
    -DCMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE=PRE_TEST -DTARNIX_UNITY_BATCH=1000 \
    -DTARNIX_BENCH=ON -DTARNIX_SQLITE_DIR="$build/deps/sqlite3" >/dev/null
  cmake --build "$clang" -j "$jobs"
}

case "${1:-}" in
  start)
    configure "$build" "${programs[@]}"
    build_folder "$build"
    # The program itself finds the source tree's resources/ and, without a
    # display, draws its windows off screen.
    install_desktop_entry
    shift
    # Further arguments are documents, as the desktop hands them over.
    exec "$build/src/app/tarnix" "$@"
    ;;
  test)
    # The engine's tests run once, under the sanitizers, all of them: the
    # programs in build/ are tested through the windows' tests.
    engine=$root/build-asan-engine
    configure "$build" "${programs[@]}"
    build_folder "$build"
    configure "$engine" -DTARNIX_SANITIZE=address,undefined -DTARNIX_WINDOWS=OFF -DTARNIX_ENGINE_TESTS=ON
    (export "${sanitizer_env[@]}" && build_folder "$engine")
    timed "fuzz programs" fuzz_corpora
    # Both runs run, whatever the first gives.
    status=0
    run_tests "$build" || status=$?
    (export "${sanitizer_env[@]}" && run_tests "$engine") || status=$?
    ((status == 0)) || failed_cases "$build" "$engine"
    exit "$status"
    ;;
  clang)
    # The clang check compiles the SQLite that build/'s set-up fetched.
    configure "$build" "${programs[@]}"
    timed "clang check of build-clang/" clang_check
    ;;
  sanitize | sanitize-thread)
    sanitizers=address,undefined folder=$root/build-asan
    [[ $1 == sanitize ]] || sanitizers=thread folder=$root/build-tsan
    windows=${TARNIX_WINDOWS:-ON}
    [[ $windows == ON ]] || folder=$folder-engine
    shift
    configure "$folder" -DTARNIX_SANITIZE="$sanitizers" -DTARNIX_WINDOWS="$windows" -DTARNIX_ENGINE_TESTS=ON
    export "${sanitizer_env[@]}"
    build_folder "$folder"
    run_tests "$folder" "$@"
    ;;
  *)
    echo "usage: scripts/dev.sh start|test|clang|sanitize|sanitize-thread [ctest arguments]" >&2
    exit 2
    ;;
esac
