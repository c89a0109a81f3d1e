#!/usr/bin/env bash
# The compiler and linker launcher of the clang check (build-clang/): each
# compile runs through clang's front end only, with our warnings as errors,
# and a link does nothing. Both leave an empty output behind, so that the
# build sees the step done; nothing in that folder is run.
set -euo pipefail
out= compile=false
args=("$@")
for ((i = 0; i < ${#args[@]}; i++)); do
  case ${args[i]} in
    -o) out=${args[i + 1]} ;;
    -c) compile=true ;;
  esac
done
if $compile; then "$@" -fsyntax-only; fi
[[ -z $out ]] || : >"$out"
