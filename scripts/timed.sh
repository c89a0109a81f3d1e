# timed <name> <command...>: runs the command and then prints how long it
# took, as "time: <name>: <seconds> s, cpu <user + system> s", failed or not,
# so that every log shows where a run's time and processor time went.
# Sourced by .ci/run and scripts/dev.sh.
timed() {
  local name=$1 start=$SECONDS status=0 times_file before cpu
  shift
  # Only this shell knows its children's times (a command substitution is a
  # child of its own), so `times` writes them to a file from here.
  times_file=$(mktemp)
  times >"$times_file"
  before=$(children_cpu_seconds "$times_file")
  "$@" || status=$?
  times >"$times_file"
  cpu=$(($(children_cpu_seconds "$times_file") - before))
  rm -f "$times_file"
  if ((status)); then
    echo "time: $name: $((SECONDS - start)) s, cpu $cpu s (failed with status $status)"
  else
    echo "time: $name: $((SECONDS - start)) s, cpu $cpu s"
  fi
  return "$status"
}

# The user and system seconds of the children in the output of `times`.
children_cpu_seconds() {
  awk 'NR == 2 {
    total = 0
    for (i = 1; i <= 2; i++) { split($i, t, /[ms]/); total += t[1] * 60 + t[2] }
    printf "%.0f\n", total
  }' "$1"
}
