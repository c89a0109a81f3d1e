#!/usr/bin/env bash
# The whole indexer against a plain decode, in pairs: makes six 60-second
# 1080p25 H.264 clips with speech (ffmpeg's test sources and espeak-ng,
# kept in $TARNIX_BENCH_FOOTAGE, by default /tmp/tarnix-index-footage),
# then, for each pair, times `ffmpeg -threads 8` decoding every picture of
# the clips into the null muxer and, in the same minute, the IndexFootage
# benchmark of the launch_bench program (built with -DTARNIX_BENCH=ON),
# printing the load average before each. Resident memory is printed every
# minute while the indexer runs.
#   scripts/index_bench.sh <build folder> [pairs]
# TARNIX_BENCH_CLIPS and TARNIX_BENCH_CLIP_SECONDS change the footage made
# (by default 6 and 60; the six test sources take turns): a four-hour day
# is TARNIX_BENCH_CLIPS=48 TARNIX_BENCH_CLIP_SECONDS=300, kept by default in
# a folder of its own; it wants a machine nobody else uses for at least 20
# minutes and about 32 GB of /tmp (the noisy source alone makes 0.7 GB a
# minute). TARNIX_BENCH_REPEAT=n indexes the clips n times
# over (through links) without making more footage. TARNIX_BENCH_LANES=1
# prints when each clip entered and left each stage.
set -euo pipefail
build=${1:?usage: index_bench.sh <build folder> [pairs]}
pairs=${2:-2}
bench=$build/bench/launch/launch_bench
clips=${TARNIX_BENCH_CLIPS:-6}
seconds=${TARNIX_BENCH_CLIP_SECONDS:-60}
default_footage=/tmp/tarnix-index-footage
((clips == 6 && seconds == 60)) || default_footage+=-${clips}x${seconds}s
footage=${TARNIX_BENCH_FOOTAGE:-$default_footage}
export TARNIX_BENCH_FOOTAGE=$footage
mkdir -p "$footage"

sources=(
  "testsrc2=s=1920x1080:r=25"
  "gradients=s=1920x1080:r=25:speed=0.02"
  "testsrc2=s=1920x1080:r=25,hue=h=90"
  "testsrc=s=1920x1080:r=25"
  "gradients=s=1920x1080:r=25:speed=0.05:c0=orange:c1=navy"
  "smptehdbars=s=1920x1080:r=25,noise=alls=20:allf=t"
)
speech="The light was good this morning so we started with the wide shot on the hill. \
Camera two stayed on the actors while the sound team recorded the room tone by the window. \
After lunch we moved inside and shot the interview, two takes of every answer, then the close ups."
for ((i = 0; i < clips; ++i)); do
  clip=$footage/clip-$i.mp4
  [[ -s $clip ]] && continue
  espeak-ng -s $((140 + 10 * (i % 6) + i / 6)) -w "$footage/voice-$i.wav" "$speech"
  ffmpeg -nostdin -loglevel error -y -f lavfi -i "${sources[i % 6]}" -stream_loop -1 -i "$footage/voice-$i.wav" \
    -t "$seconds" -map 0:v -map 1:a -c:v libx264 -preset veryfast -g 50 -pix_fmt yuv420p -c:a aac -b:a 128k "$clip"
  rm -f "$footage/voice-$i.wav"
done

[[ -x $bench ]] || { echo "index_bench: $bench is missing (configure with -DTARNIX_BENCH=ON)" >&2; exit 1; }
for ((p = 1; p <= pairs; p++)); do
  echo "== pair $p, load $(cut -d' ' -f1-3 /proc/loadavg)"
  start=$(date +%s.%N)
  for clip in "$footage"/clip-*.mp4; do ffmpeg -nostdin -loglevel error -threads 8 -i "$clip" -f null -; done
  echo "ffmpeg -threads 8 decode of all: $(echo "$(date +%s.%N) - $start" | bc) s"
  echo "load $(cut -d' ' -f1-3 /proc/loadavg)"
  # Resident memory every minute, so that a long day stopped early still
  # shows whether memory grows with the footage.
  "$bench" --benchmark_filter=IndexFootage --benchmark_counters_tabular=true &
  pid=$!
  began=$(date +%s)
  polls=0
  while sleep 5 && kill -0 "$pid" 2>/dev/null; do
    ((++polls % 12 == 0)) || continue
    awk -v t=$(($(date +%s) - began)) '/^VmRSS|^VmHWM/ {m[$1] = int($2 / 1024)}
      END {if (length(m)) printf "memory at %d s: %d MB resident, %d MB peak\n", t, m["VmRSS:"], m["VmHWM:"]}' \
      "/proc/$pid/status" 2>/dev/null || true
  done
  wait "$pid"
done
