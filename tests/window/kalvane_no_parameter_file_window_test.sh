#!/usr/bin/env bash
# kalvane in a directory without quorvel.par: plotrender's transcript shows the
# message and its status is 1; in a window the message stays on the screen until
# Return, and then kalvane ends with status 1.
source "$(dirname "$0")/lib.sh"
wt_require
: "${KALVANE:?KALVANE must name the kalvane binary}"
: "${PLOTRENDER:?PLOTRENDER must name the plotrender binary}"
out=$OUTPUT_DIR
empty=$WT_TMP/empty
mkdir -p "$empty"

status=0
"$PLOTRENDER" kalvane --dir "$empty" >"$out/headless-transcript.txt" 2>"$out/headless-stderr.txt" || status=$?
[ "$status" -eq 1 ] || wt_fail "plotrender ended with status $status, not 1"
grep -qxF ' no file quorvel.par was found' "$out/headless-transcript.txt" ||
  wt_fail "the transcript lacks the message: $(cat "$out/headless-transcript.txt")"

wt_start_xvfb 1024x768
cd "$empty"
wt_start kalvane "$KALVANE"
cd "$out"
win=$(wt_wait_window kalvane)
wt_settled "$win" "$out/message.png"
darkest=$(convert "$out/message.png" -colorspace Gray -format '%[fx:minima]' info:)
[ "$darkest" = 0 ] || wt_fail "the window shows no text"

# The window stays until Return.
sleep 0.5
kill -0 "$(wt_pid kalvane)" 2>/dev/null || wt_fail "kalvane ended before Return"
wt_key "$win" Return
wt_wait_exit kalvane 20
[ "$WT_STATUS" -eq 1 ] || wt_fail "kalvane ended with status $WT_STATUS, not 1"
grep -qF 'no file quorvel.par was found' "$out/kalvane.stderr" ||
  wt_fail "the message did not go to standard error"
echo "PASS: screenshots in $out"
