# timed <name> <command...>: runs the command and then prints how long it
# took, as "time: <name>: <seconds> s", failed or not, so that every log
# shows where a run's time went. Sourced by .ci/run and scripts/dev.sh.
timed() {
  local name=$1 start=$SECONDS status=0
  shift
  "$@" || status=$?
  if ((status)); then
    echo "time: $name: $((SECONDS - start)) s (failed with status $status)"
  else
    echo "time: $name: $((SECONDS - start)) s"
  fi
  return "$status"
}
