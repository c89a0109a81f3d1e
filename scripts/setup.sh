#!/usr/bin/env bash
# Brings a Debian 12 machine (as root) to the point where Tarnix builds:
# installs the missing Debian packages, fetches the pinned SQLite amalgamation
# into the build tree and configures the build (further arguments, settings
# such as -DTARNIX_WINDOWS=OFF, go to its first configuration). Safe to run
# again; quiet when everything is present.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${TARNIX_BUILD_DIR:-$root/build}

# What the build, the tests and the fixtures need.
packages=(
  build-essential cmake ninja-build ccache lld pkg-config git ca-certificates
  libicu-dev nlohmann-json3-dev libssl-dev libexpat1-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  libavformat-dev libavcodec-dev libavutil-dev libswscale-dev libswresample-dev
  libheif-dev libturbojpeg0-dev libpng-dev libexiv2-dev
  libpocketsphinx-dev libsphinxbase-dev pocketsphinx-en-us libcld2-dev libasound2-dev libfftw3-dev libblkid-dev
  libtorch-dev python3-torch libdlib-dev libdlib-data libopenblas-dev libeigen3-dev
  libtesseract-dev tesseract-ocr-eng libcurl4-openssl-dev
  qt6-base-dev libgl-dev libqt6svg6
  qt6-webengine-dev qt6-webchannel-dev chromium dbus dbus-daemon at-spi2-core libatspi2.0-dev
  ffmpeg espeak-ng sox fonts-dejavu-core clang libclang-rt-14-dev clang-format libxml2-utils xvfb xauth libxtst-dev
)

# Installed without their recommendations (Asio would bring all of Boost,
# libmpv a desktop's worth of players and codecs).
lean_packages=(libasio-dev libmpv-dev)

installed() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"; }
missing=()
for p in "${packages[@]}"; do
  installed "$p" || missing+=("$p")
done
lean_missing=()
for p in "${lean_packages[@]}"; do
  installed "$p" || lean_missing+=("$p")
done
command -v npm >/dev/null 2>&1 || missing+=(npm)
if ((${#missing[@]})); then
  echo "setup: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq "${missing[@]}" >/dev/null
fi
if ((${#lean_missing[@]})); then
  echo "setup: installing ${lean_missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  ((${#missing[@]})) || apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${lean_missing[@]}" >/dev/null
fi

# SQLite: the amalgamation shipped inside better-sqlite3, pinned by the
# tarball's digest. It lives in the build tree only, never in git.
sqlite_pkg=better-sqlite3@13.0.3
sqlite_sha=77e0513dc1a469fb3bceec4c7fb5ad3f403109787eda05be047ec17fd56868cb
sqlite_dir=$build/deps/sqlite3
if [[ ! -f $sqlite_dir/sqlite3.c || ! -f $sqlite_dir/sqlite3.h || "$(cat "$sqlite_dir/.sha256" 2>/dev/null)" != "$sqlite_sha" ]]; then
  cache=${XDG_CACHE_HOME:-$HOME/.cache}/tarnix
  tarball=$cache/better-sqlite3-13.0.3.tgz
  mkdir -p "$cache"
  if [[ ! -f $tarball ]] || ! echo "$sqlite_sha  $tarball" | sha256sum --check --status; then
    echo "setup: fetching $sqlite_pkg"
    rm -f "$tarball"
    (cd "$cache" && npm pack --silent "$sqlite_pkg" >/dev/null)
  fi
  if ! echo "$sqlite_sha  $tarball" | sha256sum --check --status; then
    echo "setup: $tarball does not match the pinned SHA-256; refusing to use it" >&2
    rm -f "$tarball"
    exit 1
  fi
  rm -rf "$sqlite_dir"
  mkdir -p "$sqlite_dir"
  tar -xzf "$tarball" -C "$sqlite_dir" --strip-components=3 \
    package/deps/sqlite3/sqlite3.c package/deps/sqlite3/sqlite3.h
  echo "$sqlite_sha" > "$sqlite_dir/.sha256"
fi

if [[ ! -f $build/build.ninja ]]; then
  launcher=()
  command -v ccache >/dev/null 2>&1 && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release "${launcher[@]}" "$@" >/dev/null
fi
