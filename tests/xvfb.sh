# Sourced by the tests that need a real window: starts an X server of their own (Xvfb, no window
# manager) on a display number it picks itself, exports DISPLAY, and stops it when the test exits.
# Usage: start_xvfb WxHxDEPTH; the test's own clean-up goes in XVFB_CLEANUP (run on exit too).
start_xvfb() {
  XVFB_WORK=$(mktemp -d)
  Xvfb -displayfd 3 -screen 0 "$1" -nolisten tcp 3>"$XVFB_WORK/display" >/dev/null 2>&1 &
  XVFB_PID=$!
  trap 'eval "${XVFB_CLEANUP:-}"; kill $XVFB_PID 2>/dev/null; wait 2>/dev/null; rm -rf "$XVFB_WORK"' EXIT
  for _ in $(seq 300); do [[ -s "$XVFB_WORK/display" ]] && break; sleep 0.1; done
  [[ -s "$XVFB_WORK/display" ]] || { echo "Xvfb did not start"; exit 1; }
  export DISPLAY=":$(tr -d '[:space:]' <"$XVFB_WORK/display")"
}
