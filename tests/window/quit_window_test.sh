#!/usr/bin/env bash
# Every way the user can end display-demo early ends it at once with status 0:
# Escape at the console prompt, Escape at the drawing's prompt, closing the
# window (what a window manager's close button sends), Ctrl+C in the terminal
# (SIGINT).
source "$(dirname "$0")/lib.sh"
wt_require
command -v python3 >/dev/null || { echo "SKIP: python3 is not installed"; exit 77; }
: "${DISPLAY_DEMO:?DISPLAY_DEMO must name the display-demo binary}"

wt_start_xvfb 640x480

# case             keys before the quit   how to quit
cases=(
  "escape-console  -                      Escape"
  "escape-drawing  Return                 Escape"
  "close-console   -                      close"
  "close-drawing   Return                 close"
  "sigint-console  -                      SIGINT"
  "sigint-drawing  Return                 SIGINT"
)
for row in "${cases[@]}"; do
  read -r name before quit <<<"$row"
  wt_start "$name" "$DISPLAY_DEMO"
  win=$(wt_wait_window display-demo)
  wt_settled "$win" "$OUTPUT_DIR/$name-before.png"
  if [ "$before" != - ]; then
    wt_key "$win" "$before"
    wt_until_different "$win" "$OUTPUT_DIR/$name-after-$before.png" "$OUTPUT_DIR/$name-before.png"
  fi
  if [ "$quit" = SIGINT ]; then
    kill -INT "$(wt_pid "$name")"
  elif [ "$quit" = close ]; then
    python3 "$(dirname "$0")/close_window.py" "$win" || wt_fail "$name: could not ask the window to close"
  else
    wt_key "$win" "$quit"
  fi
  wt_wait_exit "$name" 20
  [ "$WT_STATUS" -eq 0 ] || wt_fail "$name: display-demo ended with status $WT_STATUS"
  echo "ok: $name"
done
