# Sourced by scripts and tests that start their own servers: a private work folder, and a trap
# that stops every process whose id is in PIDS and removes the folder on exit.
#   tg_workdir [mktemp template]      sets WORK and PIDS
tg_workdir() {
  WORK=$(mktemp -d ${1:+"$1"})
  PIDS=()
  trap tg_workdir_cleanup EXIT
}
tg_workdir_cleanup() {
  for p in "${PIDS[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$WORK"
}
