# Helpers for the window tests: each test sources this file, starts its own
# virtual X server (no window manager), runs a program in it, presses keys,
# takes screenshots of the window's drawing area and compares them with PNGs
# drawn headlessly.
#
#   wt_require                  skip (exit 77) when Xvfb, xdotool or ImageMagick is missing
#   wt_start_xvfb WxH           start Xvfb with one WxHx24 screen on a free display; exports DISPLAY
#   wt_start NAME PROG ARGS...  start a program in the background; its pid is kept under NAME
#   wt_wait_window TITLE        print the id of the visible window titled TITLE of the program
#                               started last (waits for it)
#   wt_key WIN KEY...           give the window the keyboard focus and press keys (xdotool key
#                               names: Return, Escape, BackSpace), through XTEST like a keyboard
#   wt_type WIN TEXT            the same for typing text
#   wt_screenshot WIN FILE      the window's drawing area as an 8-bit RGB PNG
#   wt_settled WIN FILE         screenshot once two in a row are the same (the picture stopped changing)
#   wt_until_same WIN FILE REF  screenshot until it equals REF (fails after a while)
#   wt_until_different WIN FILE REF   screenshot until it differs from REF
#   wt_same A B                 true when the PNGs have the same size and pixels (a diff image
#                               A.diff.png is left behind otherwise)
#   wt_wait_exit NAME SECONDS   wait for the program to end, its exit status in WT_STATUS;
#                               kill it and fail after SECONDS
#   wt_fail MESSAGE             print the message and end the test with status 1
#
# Environment from CTest: KALVANE, DUVESK, PLOTRENDER, DISPLAY_DEMO (binaries),
# SOURCE_DIR (the source tree), OUTPUT_DIR (where screenshots are kept; default
# the current directory). Cleanup (programs, Xvfb, temporary files) runs on exit.

set -euo pipefail

OUTPUT_DIR=${OUTPUT_DIR:-$(pwd)}
mkdir -p "$OUTPUT_DIR"
WT_TMP=$(mktemp -d)
WT_XVFB_PID=""
WT_LAST_PID=""
declare -A WT_PIDS=()

wt_log() { printf '[%s] %s\n' "$(date +%T)" "$*" >&2; }

wt_fail() {
  printf 'FAIL: %s\n' "$*" >&2
  exit 1
}

wt_cleanup() {
  local name pid
  for name in "${!WT_PIDS[@]}"; do
    pid=${WT_PIDS[$name]}
    kill "$pid" 2>/dev/null || true
  done
  if [ -n "$WT_XVFB_PID" ]; then
    kill "$WT_XVFB_PID" 2>/dev/null || true
    wait "$WT_XVFB_PID" 2>/dev/null || true
  fi
  rm -rf "$WT_TMP"
}
trap wt_cleanup EXIT

wt_require() {
  local tool
  for tool in Xvfb xdotool xwd compare convert identify; do
    if ! command -v "$tool" >/dev/null 2>&1; then
      echo "SKIP: $tool is not installed (scripts/install-deps --tests installs it)"
      exit 77
    fi
  done
}

# Xvfb picks a free display number itself and writes it to the given fd, so
# window tests can run side by side.
wt_start_xvfb() {
  local size=$1 number="" i
  Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp -noreset 3>"$WT_TMP/displayfd" \
    >"$WT_TMP/xvfb.log" 2>&1 &
  WT_XVFB_PID=$!
  for ((i = 0; i < 200; ++i)); do
    number=$(head -n 1 "$WT_TMP/displayfd" 2>/dev/null || true)
    if [ -n "$number" ] && grep -q $'\n' "$WT_TMP/displayfd" 2>/dev/null; then break; fi
    kill -0 "$WT_XVFB_PID" 2>/dev/null || { cat "$WT_TMP/xvfb.log" >&2; wt_fail "Xvfb did not start"; }
    sleep 0.05
  done
  [ -n "$number" ] || wt_fail "Xvfb reported no display number"
  export DISPLAY=":$number"
  unset WAYLAND_DISPLAY
  wt_log "Xvfb on $DISPLAY, screen ${size}x24"
}

# The program gets SIGINT's default action back (a background job of a script
# ignores it), so that Ctrl+C can be sent as SIGINT.
wt_start() {
  local name=$1
  shift
  env --default-signal=INT "$@" >"$OUTPUT_DIR/$name.stdout" 2>"$OUTPUT_DIR/$name.stderr" &
  WT_PIDS[$name]=$!
  WT_LAST_PID=$!
  wt_log "started $name (pid $!): $*"
}

wt_pid() { echo "${WT_PIDS[$1]}"; }

# The window of the program started last (wt_start), so that a window of an
# earlier run that is still going away is never taken for it.
wt_wait_window() {
  local title=$1 id
  id=$(timeout 30 xdotool search --sync --all --onlyvisible --pid "$WT_LAST_PID" --name "^${title}\$" |
    head -n 1) || wt_fail "no window titled '$title' appeared"
  [ -n "$id" ] || wt_fail "no window titled '$title' appeared"
  echo "$id"
}

# Keys go through XTEST to the focused window, as a real keyboard's do, so the
# X server always sees each press released. (xdotool key --window mixes XTEST
# and synthetic events; when a key closes the window between press and release,
# the key stays down in the server and its auto repeat presses it again in the
# next program's window.)
wt_focus() {
  timeout 10 xdotool windowfocus --sync "$1" 2>/dev/null || wt_fail "window $1 cannot take the keyboard focus"
}

wt_key() {
  local window=$1
  shift
  wt_focus "$window"
  xdotool key "$@"
}

wt_type() {
  wt_focus "$1"
  xdotool type --delay 20 "$2"
}

# xwd fails on a window that is gone (import would wait for a mouse click
# instead). PNG24: always 8-bit RGB, never a palette, whatever the picture holds.
wt_screenshot() {
  timeout 20 xwd -silent -id "$1" >"$WT_TMP/shot.xwd" || wt_fail "no screenshot of window $1"
  convert "xwd:$WT_TMP/shot.xwd" "PNG24:$2"
}

wt_same() {
  local a=$1 b=$2 count
  if count=$(compare -metric AE "$a" "$b" "${a%.png}.diff.png" 2>&1); then
    rm -f "${a%.png}.diff.png"
    return 0
  fi
  wt_log "$(basename "$a") and $(basename "$b") differ: $count"
  return 1
}

wt_settled() {
  local window=$1 file=$2 i
  wt_screenshot "$window" "$WT_TMP/previous.png"
  for ((i = 0; i < 100; ++i)); do
    sleep 0.1
    wt_screenshot "$window" "$file"
    if compare -metric AE "$file" "$WT_TMP/previous.png" null: >/dev/null 2>&1; then return 0; fi
    cp "$file" "$WT_TMP/previous.png"
  done
  wt_fail "the window kept changing: $file"
}

wt_until_same() {
  local window=$1 file=$2 reference=$3 i
  for ((i = 0; i < 100; ++i)); do
    wt_screenshot "$window" "$file"
    if compare -metric AE "$file" "$reference" null: >/dev/null 2>&1; then return 0; fi
    sleep 0.1
  done
  wt_same "$file" "$reference" || true
  wt_fail "$(basename "$file") never became equal to $(basename "$reference")"
}

wt_until_different() {
  local window=$1 file=$2 reference=$3 i
  for ((i = 0; i < 100; ++i)); do
    wt_screenshot "$window" "$file"
    if ! compare -metric AE "$file" "$reference" null: >/dev/null 2>&1; then return 0; fi
    sleep 0.1
  done
  wt_fail "$(basename "$file") stayed equal to $(basename "$reference")"
}

wt_wait_exit() {
  local name=$1 seconds=$2 pid i
  pid=${WT_PIDS[$name]}
  for ((i = 0; i < seconds * 10; ++i)); do
    if ! kill -0 "$pid" 2>/dev/null; then break; fi
    sleep 0.1
  done
  if kill -0 "$pid" 2>/dev/null; then
    kill -KILL "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    unset "WT_PIDS[$name]"
    wt_fail "$name did not end within $seconds s"
  fi
  WT_STATUS=0
  wait "$pid" || WT_STATUS=$?
  unset "WT_PIDS[$name]"
  wt_log "$name ended with status $WT_STATUS"
}
