#!/usr/bin/env bash
# The package as a user gets it: cpack makes the Debian package and the tarball
# of the build tree, the Debian package is unpacked into a temporary root
# (dpkg-deb -x), and its programs run from there.
#
#   - control fields: name, version, and a Depends that names the shared
#     libraries the programs link (worked out by dpkg-shlibdeps);
#   - the description names each of the four programs;
#   - contents: kalvane, duvesk, plotrender and quorvel-import in usr/bin, every
#     manual page of man/ gzip-compressed in usr/share/man/man1 (each with its
#     program, the build's version in its title line), every file of examples/, the README, the changelog
#     (gzip-compressed) and the copyright file (the project's licence and the
#     embedded font's) in usr/share/doc/<package>; the tarball holds the same
#     files;
#   - hardening: every program is a PIE, bound at start (BIND_NOW), with a
#     read-only relocation table (RELRO) and the stack protector, and every
#     source of the programs was compiled with -D_FORTIFY_SOURCE=2 (the build
#     tree's compile_commands.json);
#   - lintian, when it is installed: nothing at error or warning level, and no
#     hardening tag at -I --pedantic;
#   - the installed plotrender on the installed examples draws the same
#     picture and transcript as the build tree's plotrender on the examples of
#     the source tree, and an SVG and a PDF through its installed vector module.
#
# Environment from CTest: CPACK, BUILD_DIR, SOURCE_DIR, PLOTRENDER (of the build
# tree), PACKAGE, VERSION. Status 77 when cpack or dpkg-deb is missing.
set -euo pipefail

for tool in "$CPACK" dpkg-deb tar; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "SKIP: $tool is not installed"
    exit 77
  fi
done

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

fail() {
  printf 'FAIL: %s\n' "$*" >&2
  exit 1
}

# --- build the package -------------------------------------------------------
if ! "$CPACK" --config "$BUILD_DIR/CPackConfig.cmake" -G "DEB;TGZ" -B "$tmp/out" >"$tmp/cpack.log" 2>&1; then
  cat "$tmp/cpack.log" >&2
  fail "cpack failed"
fi
debs=("$tmp"/out/*.deb)
tgzs=("$tmp"/out/*.tar.gz)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || fail "not one Debian package: ${debs[*]}"
[ ${#tgzs[@]} -eq 1 ] && [ -f "${tgzs[0]}" ] || fail "not one tarball: ${tgzs[*]}"
deb=${debs[0]}
tgz=${tgzs[0]}

# --- control fields ------------------------------------------------------------
[ "$(dpkg-deb -f "$deb" Package)" = "$PACKAGE" ] || fail "package name: $(dpkg-deb -f "$deb" Package)"
[ "$(dpkg-deb -f "$deb" Version)" = "$VERSION" ] || fail "version: $(dpkg-deb -f "$deb" Version)"
depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
for library in libc6 'libstdc\+\+' libsdl2 libfreetype libpng; do
  grep -Eq "(^|, )$library" <<<"$depends" || fail "Depends names no $library: $depends"
done
description=$(dpkg-deb -f "$deb" Description)
for program in kalvane duvesk plotrender quorvel-import; do
  grep -qw -- "$program" <<<"$description" || fail "the description does not name $program"
done

# --- contents ------------------------------------------------------------------
root=$tmp/root
dpkg-deb -x "$deb" "$root"
bin=$root/usr/bin
doc=$root/usr/share/doc/$PACKAGE
for program in kalvane duvesk plotrender quorvel-import; do
  [ -x "$bin/$program" ] || fail "no program usr/bin/$program"
done
for page in "$SOURCE_DIR"/man/*.1; do
  name=$(basename "$page" .1)
  packed=$root/usr/share/man/man1/$name.1.gz
  [ -f "$packed" ] || fail "no manual page usr/share/man/man1/$name.1.gz"
  cmp -s "$BUILD_DIR/man/$name.1" <(gzip -dc "$packed") || fail "manual page $name.1.gz is not the build's man/$name.1"
  gzip -dc "$packed" | head -n 1 | grep -q " \"$name $VERSION\" " ||
    fail "manual page $name.1.gz does not carry the version $VERSION: $(gzip -dc "$packed" | head -n 1)"
  ! gzip -dc "$packed" | grep -q '@PROJECT_VERSION@' || fail "manual page $name.1.gz keeps a placeholder"
  [ -x "$bin/$name" ] || fail "manual page $name.1 but no program usr/bin/$name"
done
[ -z "$(find "$root/usr/share/man" -name '*.1')" ] || fail "an uncompressed manual page: $(find "$root/usr/share/man" -name '*.1')"
cmp -s "$SOURCE_DIR/packaging/changelog" <(gzip -dc "$doc/changelog.gz") || fail "no changelog.gz, or not packaging/changelog"

# --- hardening -------------------------------------------------------------------
for program in "$bin"/*; do
  name=$(basename "$program")
  # Each listing whole before it is searched (grep -q would end the pipe early).
  header=$(readelf -h "$program")
  dynamic=$(readelf -d "$program")
  segments=$(readelf -lW "$program")
  symbols=$(nm -D "$program")
  grep -Eq 'Type: +DYN' <<<"$header" || fail "$name is no position-independent executable"
  grep -Eq 'FLAGS(_1)?.*\bNOW\b' <<<"$dynamic" || fail "$name is not bound at start (BIND_NOW)"
  grep -q GNU_RELRO <<<"$segments" || fail "$name has no read-only relocations (RELRO)"
  grep -q __stack_chk_fail <<<"$symbols" || fail "$name has no stack protector"
done
commands=$BUILD_DIR/compile_commands.json
[ -f "$commands" ] || fail "no $commands"
unfortified=$(python3 - "$commands" "$SOURCE_DIR" <<'PY'
import json, sys
commands, source = sys.argv[1], sys.argv[2]
for entry in json.load(open(commands)):
    file = entry["file"]
    programs = ("base/", "core/", "display/", "kalvane/", "duvesk/", "tools/")
    if not any(file.startswith(source + "/" + folder) for folder in programs) or not file.endswith(".cpp"):
        continue
    flags = entry.get("command", " ".join(entry.get("arguments", [])))
    # -fPIC for the vector module (a shared object), -fPIE for the programs.
    positionIndependent = "-fPIE" in flags or "-fPIC" in flags
    if "-D_FORTIFY_SOURCE=2" not in flags or "-fstack-protector-strong" not in flags or not positionIndependent:
        print(file)
PY
)
[ -z "$unfortified" ] || fail "compiled without the hardening flags: $unfortified"

# --- lintian ---------------------------------------------------------------------
if command -v lintian >/dev/null 2>&1; then
  if ! lintian --fail-on error,warning "$deb" >"$tmp/lintian.txt" 2>&1; then
    cat "$tmp/lintian.txt" >&2
    fail "lintian reports errors or warnings"
  fi
  lintian -I --pedantic "$deb" >"$tmp/pedantic.txt" 2>&1 || true
  if grep -q 'hardening-' "$tmp/pedantic.txt"; then
    grep 'hardening-' "$tmp/pedantic.txt" >&2
    fail "lintian reports hardening tags"
  fi
  echo "lintian: no error or warning, no hardening tag"
else
  echo "lintian is not installed: the package is not checked by it (scripts/install-deps --tests installs it)"
fi
for program in "$bin"/*; do
  if ldd "$program" 2>&1 | grep -q 'not found'; then
    ldd "$program" >&2
    fail "$(basename "$program"): a shared library is missing"
  fi
done
if ! diff <(cd "$SOURCE_DIR/examples" && find . -type f ! -path '*/__pycache__/*' | sort) \
  <(cd "$doc/examples" && find . -type f | sort) >"$tmp/examples.diff"; then
  cat "$tmp/examples.diff" >&2
  fail "the installed examples differ from examples/ (< source, > package)"
fi
cmp -s "$SOURCE_DIR/README.md" "$doc/README.md" || fail "no README.md"
grep -q '^MIT License$' "$doc/copyright" || fail "the copyright file lacks the project's licence"
grep -q 'Bitstream Vera' "$doc/copyright" || fail "the copyright file lacks the font's licence"

mkdir "$tmp/tgz"
tar -xzf "$tgz" -C "$tmp/tgz"
tops=("$tmp"/tgz/*)
if ! diff <(cd "$root/usr" && find . -type f | sort) <(cd "${tops[0]}" && find . -type f | sort) >"$tmp/tgz.diff"; then
  cat "$tmp/tgz.diff" >&2
  fail "the tarball does not hold the files of the Debian package (< deb, > tarball)"
fi

# --- the installed plotrender ----------------------------------------------------
[ "$("$bin/plotrender" --version)" = "plotrender $VERSION" ] || fail "plotrender --version: $("$bin/plotrender" --version)"

undated() { sed -E 's/^[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}$/YYYY-MM-DD HH:MM:SS/' "$1"; }

# program, example, a line its transcript holds
while read -r program example line; do
  out=$tmp/$example
  status=0
  "$bin/plotrender" "$program" --dir "$doc/examples/$example" --png "$out.png" >"$out.txt" 2>"$out.err" || status=$?
  [ "$status" -eq 0 ] || { cat "$out.err" >&2; fail "installed plotrender $program on $example: status $status"; }
  [ ! -s "$out.err" ] || { cat "$out.err" >&2; fail "installed plotrender $program on $example wrote to standard error"; }
  grep -qF "$line" "$out.txt" || fail "$example: no line '$line' in the transcript"
  "$PLOTRENDER" "$program" --dir "$SOURCE_DIR/examples/$example" --png "$out.reference.png" >"$out.reference.txt"
  diff <(undated "$out.reference.txt") <(undated "$out.txt") >&2 || fail "$example: the transcript differs from the build tree's"
  cmp -s "$out.reference.png" "$out.png" || fail "$example: the picture differs from the build tree's"
  echo "$program on the installed $example: same transcript and picture as the build tree"
done <<'CASES'
kalvane overlay Data file 4/4: bbz.dat
duvesk xy Data file 2/2: north.dat
CASES

# The vector back end, a module that the installed plotrender loads from beside
# itself (usr/lib/<multiarch>/plotrender) for --svg and --pdf only.
modules=("$root"/usr/lib/*/plotrender/plotrender-vector.so)
module=${modules[0]}
[ ${#modules[@]} -eq 1 ] && [ -f "$module" ] || fail "not one vector module usr/lib/*/plotrender/plotrender-vector.so"
if ldd "$module" 2>&1 | grep -q 'not found'; then
  ldd "$module" >&2
  fail "the vector module: a shared library is missing"
fi
grep -Eq "(^|, )libcairo2" <<<"$depends" || fail "Depends names no libcairo2: $depends"
"$bin/plotrender" duvesk --dir "$doc/examples/xy" --svg "$tmp/xy.svg" --pdf "$tmp/xy.pdf" >/dev/null ||
  fail "installed plotrender --svg --pdf"
grep -q '<svg' "$tmp/xy.svg" || fail "the installed plotrender's SVG is no SVG"
[ "$(head -c 5 "$tmp/xy.pdf")" = "%PDF-" ] || fail "the installed plotrender's PDF is no PDF"
echo "the installed vector module draws the SVG and the PDF"
