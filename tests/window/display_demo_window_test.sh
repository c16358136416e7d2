#!/usr/bin/env bash
# display-demo in a real window on an 800x600 screen with no window manager:
# typed text is echoed and erased again, Return moves on, and the drawing on the
# screen equals, pixel for pixel, the headless framebuffer of the same run.
source "$(dirname "$0")/lib.sh"
wt_require
: "${DISPLAY_DEMO:?DISPLAY_DEMO must name the display-demo binary}"
out=$OUTPUT_DIR

"$DISPLAY_DEMO" --headless --screen 800x600 --png "$out/headless-drawing.png" >/dev/null ||
  wt_fail "the headless run failed"

wt_start_xvfb 800x600
wt_start demo "$DISPLAY_DEMO"
win=$(wt_wait_window display-demo)

# The console, waiting at its prompt.
wt_settled "$win" "$out/console.png"
size=$(identify -format '%wx%h' "$out/console.png")
[ "$size" = 800x600 ] || wt_fail "the drawing area is $size, not the usable screen area 800x600"

# Text input: typed characters appear, Backspace takes them away again.
wt_type "$win" "abc"
wt_until_different "$win" "$out/console-typed.png" "$out/console.png"
wt_key "$win" BackSpace BackSpace BackSpace
wt_until_same "$win" "$out/console-erased.png" "$out/console.png"

# Return: the drawing, as the headless run drew it.
wt_key "$win" Return
wt_until_same "$win" "$out/window-drawing.png" "$out/headless-drawing.png"

# The comparison sees a single pixel.
convert "$out/headless-drawing.png" -fill '#FF0000' -draw 'point 400,300' "PNG24:$WT_TMP/one-pixel.png"
if wt_same "$WT_TMP/one-pixel.png" "$out/headless-drawing.png"; then
  wt_fail "a picture with one changed pixel compared equal"
fi

# The picture comes back after the window was covered by another one.
xdotool windowunmap --sync "$win"
xdotool windowmap --sync "$win"
wt_until_same "$win" "$out/window-drawing-remapped.png" "$out/headless-drawing.png"

wt_key "$win" Return
wt_wait_exit demo 20
[ "$WT_STATUS" -eq 0 ] || wt_fail "display-demo ended with status $WT_STATUS"
echo "PASS: screenshots in $out"
