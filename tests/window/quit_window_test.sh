#!/usr/bin/env bash
# Every way the user can end display-demo early ends it at once with status 0:
# Escape at the console prompt, Escape at the drawing's prompt, Ctrl+C in the
# terminal (SIGINT).
source "$(dirname "$0")/lib.sh"
wt_require
: "${DISPLAY_DEMO:?DISPLAY_DEMO must name the display-demo binary}"

wt_start_xvfb 640x480

# case             keys before the quit   how to quit
cases=(
  "escape-console  -                      Escape"
  "escape-drawing  Return                 Escape"
  "sigint-console  -                      SIGINT"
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
  else
    wt_key "$win" "$quit"
  fi
  wt_wait_exit "$name" 20
  [ "$WT_STATUS" -eq 0 ] || wt_fail "$name: display-demo ended with status $WT_STATUS"
  echo "ok: $name"
done
