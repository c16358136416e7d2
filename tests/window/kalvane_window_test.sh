#!/usr/bin/env bash
# kalvane in a real window on a 1024x768 screen with no window manager, run in
# examples/overlay: the console waits for Return; after Return the plot on the
# screen equals, pixel for pixel, plotrender's picture of the same directory at
# the same screen size; a second Return ends the program with status 0.
source "$(dirname "$0")/lib.sh"
wt_require
: "${KALVANE:?KALVANE must name the kalvane binary}"
: "${PLOTRENDER:?PLOTRENDER must name the plotrender binary}"
: "${SOURCE_DIR:?SOURCE_DIR must name the source tree}"
out=$OUTPUT_DIR
size=1024x768
example=$SOURCE_DIR/examples/overlay

"$PLOTRENDER" kalvane --dir "$example" --screen "$size" --png "$out/headless-plot.png" \
  >"$out/headless-transcript.txt" || wt_fail "plotrender failed on $example"

wt_start_xvfb "$size"
cd "$example"
wt_start kalvane "$KALVANE"
cd "$out"
win=$(wt_wait_window kalvane)

# The console at the first prompt: the window fills the screen and shows text.
wt_settled "$win" "$out/console.png"
shot_size=$(identify -format '%wx%h' "$out/console.png")
[ "$shot_size" = "$size" ] || wt_fail "the drawing area is $shot_size, not the screen area $size"
darkest=$(convert "$out/console.png" -colorspace Gray -format '%[fx:minima]' info:)
[ "$darkest" = 0 ] || wt_fail "the console shows no text"

# Return: the plot, as plotrender drew it.
wt_key "$win" Return
wt_until_same "$win" "$out/window-plot.png" "$out/headless-plot.png"

wt_key "$win" Return
wt_wait_exit kalvane 20
[ "$WT_STATUS" -eq 0 ] || wt_fail "kalvane ended with status $WT_STATUS"
echo "PASS: screenshots in $out"
