# Sourced by the tests that need a Wayland window: starts a Wayland compositor of their own
# (weston with its headless backend, given a seat by tests/wayland/seat.c) on a private runtime
# folder, exports XDG_RUNTIME_DIR and WAYLAND_DISPLAY (and drops DISPLAY, so nothing reaches an X
# server), and stops it when the test exits.
# Usage: start_weston WIDTH HEIGHT SEAT_MODULE; the test's own clean-up goes in WESTON_CLEANUP.
start_weston() {
  WESTON_WORK=$(mktemp -d)  # mode 0700, as a runtime folder must be
  export XDG_RUNTIME_DIR="$WESTON_WORK"
  export WAYLAND_DISPLAY=wayland-test
  unset DISPLAY
  weston --backend=headless-backend.so --width="$1" --height="$2" --socket="$WAYLAND_DISPLAY" \
    --idle-time=0 --no-config --modules="$(realpath "$3")" --log="$WESTON_WORK/weston.log" >/dev/null 2>&1 &
  WESTON_PID=$!
  trap 'eval "${WESTON_CLEANUP:-}"; kill $WESTON_PID 2>/dev/null; wait 2>/dev/null; rm -rf "$WESTON_WORK"' EXIT
  for _ in $(seq 300); do [[ -S "$WESTON_WORK/$WAYLAND_DISPLAY" ]] && break; sleep 0.1; done
  if [[ ! -S "$WESTON_WORK/$WAYLAND_DISPLAY" ]]; then
    echo "weston did not start:"
    cat "$WESTON_WORK/weston.log"
    exit 1
  fi
}
