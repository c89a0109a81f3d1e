#!/usr/bin/env bash
# The two entry points of the README: "start" sets up, builds and runs Tarnix;
# "test" sets up, builds and runs every test.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${TARNIX_BUILD_DIR:-$root/build}
jobs=$(nproc)
# Paths inside the tree reach ccache relative to it, so another clone of
# the same code (CI's) finds what this machine compiled before.
export CCACHE_BASEDIR=$root

bash "$root/scripts/setup.sh"
cmake --build "$build" -j "$jobs"

case "${1:-}" in
  start)
    # Without a display the windows are drawn off screen, so the local
    # server still serves assistant programs on 127.0.0.1:7749.
    if [[ -z ${DISPLAY:-} && -z ${WAYLAND_DISPLAY:-} ]]; then
      echo "No display (neither DISPLAY nor WAYLAND_DISPLAY is set): starting Tarnix with its windows off screen; assistant programs reach it on http://127.0.0.1:7749/mcp."
      export QT_QPA_PLATFORM=offscreen
    fi
    # Run from the build tree, it reads what ships beside the program (the
    # keymap presets, and model files put in resources/models/) from the
    # source tree's resources/ folder.
    export TARNIX_RESOURCES=${TARNIX_RESOURCES:-$root/resources}
    exec "$build/src/app/tarnix"
    ;;
  test)
    exec ctest --test-dir "$build" --output-on-failure -j "$jobs"
    ;;
  *)
    echo "usage: scripts/dev.sh start|test" >&2
    exit 2
    ;;
esac
