#!/usr/bin/env bash
# duvesk in a real window: the plot of examples/xy after the first Return is
# pixel for pixel what plotrender draws headlessly at the same screen size, and
# the second Return ends the program with status 0. A parameter file with
# nseis 1 stops with "two seismograms required" on the console, and Return then
# ends the program with status 1.
source "$(dirname "$0")/lib.sh"
wt_require
: "${DUVESK:?DUVESK must name the duvesk binary}"
: "${PLOTRENDER:?PLOTRENDER must name the plotrender binary}"
: "${SOURCE_DIR:?SOURCE_DIR must name the source tree}"

screen=1024x768
wt_start_xvfb "$screen"

# case       working directory                                      exit status
cases=(
  "xy        examples/xy                                            0"
  "one-trace tests/programs/data/duvesk-one-seismogram              1"
)
for row in "${cases[@]}"; do
  read -r name dir status <<<"$row"
  expected="$OUTPUT_DIR/$name-expected.png"
  "$PLOTRENDER" duvesk --dir "$SOURCE_DIR/$dir" --screen "$screen" --png "$expected" \
    >"$OUTPUT_DIR/$name-plotrender.stdout" || true
  [ -s "$expected" ] || wt_fail "$name: plotrender wrote no picture"

  wt_start "$name" env -C "$SOURCE_DIR/$dir" "$DUVESK"
  win=$(wt_wait_window duvesk)
  wt_settled "$win" "$OUTPUT_DIR/$name-console.png"
  if [ "$status" -eq 0 ]; then
    # The console waits for the first Return; then the plot is drawn.
    wt_key "$win" Return
  fi
  wt_until_same "$win" "$OUTPUT_DIR/$name-window.png" "$expected"
  wt_key "$win" Return
  wt_wait_exit "$name" 20
  [ "$WT_STATUS" -eq "$status" ] || wt_fail "$name: duvesk ended with status $WT_STATUS, expected $status"
  echo "ok: $name"
done
