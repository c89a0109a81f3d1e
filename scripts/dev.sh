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
    # The windowed application does not exist yet: what runs today is the
    # test suite of the layers that are built.
    echo "Tarnix has no application window yet; running the built layers' checks instead."
    exec ctest --test-dir "$build" --output-on-failure -j "$jobs"
    ;;
  test)
    exec ctest --test-dir "$build" --output-on-failure -j "$jobs"
    ;;
  *)
    echo "usage: scripts/dev.sh start|test" >&2
    exit 2
    ;;
esac
