#!/usr/bin/env bash
# Fills in cases.txt: for every "command zenoplot-render ..." line, runs the
# same command line with zenoplot-render-plain (rows decided by the plain
# sequential loop, plain_rows.cpp) in an empty directory and writes the
# picture file's SHA-256 and the run-log lines after it; the case names,
# command lines and comments stay as they are. Run it only for a new case or
# a deliberate change of the pictures, and say why in the commit.
#   tests/golden/make_golden.sh [BUILD_DIR]     (default: build/release)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../../build/release}" && pwd)
plain=$build/tests/zenoplot-render-plain
cmake --build "$build" --target zenoplot-render-plain >/dev/null
cases=$here/cases.txt
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
out=$work/cases.txt
name=""
while IFS= read -r line; do
  case $line in
    "case "*)
      name=${line#case }
      echo "$line" >>"$out"
      ;;
    "command zenoplot-render "*)
      dir=$work/$name
      mkdir "$dir"
      read -r -a args <<<"${line#command zenoplot-render }"
      "$plain" "${args[@]}" --directory "$dir" --quiet >/dev/null 2>"$dir/stderr"
      height=$(od -An -t d4 -j 22 -N 4 "$dir/ZENOPIC0.BMP" | tr -d ' ')
      grep -q "^zenoplot-render-plain: $height rows decided by the plain loop$" "$dir/stderr" || {
        echo "make_golden: $name: the rows did not come from the plain loop:" >&2
        cat "$dir/stderr" >&2
        exit 1
      }
      mapfile -t log < <(tr -d '\r' <"$dir/ZENOPLOT.TXT")
      {
        echo "$line"
        echo "sha256 $(sha256sum "$dir/ZENOPIC0.BMP" | cut -d ' ' -f 1)"
        # The case's lines (three, four for a deep picture), then the timing
        # line and the empty line.
        last=$((${#log[@]} - 3))
        for i in $(seq 0 "$last"); do echo "log |${log[$i]}|"; done
        echo "total |${log[$((last + 1))]%%,   Execution time*}|"
      } >>"$out"
      echo "$name: $(sha256sum "$dir/ZENOPIC0.BMP" | cut -c 1-16)..." >&2
      ;;
    "sha256 "* | "log "* | "total "*) ;;
    *) echo "$line" >>"$out" ;;
  esac
done <"$cases"
cp "$out" "$cases"
