#!/usr/bin/env bash
# Fails when a test name CTest lists for the preset is a dump of bytes
# ("... 24-byte object <F7-03 ...>": a parameter without a PrintTo) or ends in
# a bare index ("/0": a parameterised suite without a name generator). Every
# parameterised suite names its cases with test::ParamName
# (tests/support/param_name.hpp), so that names are readable and the same in
# every build, which `ctest --rerun-failed` and `ctest -R` rely on.
#   tools/check-test-names.sh PRESET     (after the preset's build)
set -euo pipefail
preset=${1:?usage: tools/check-test-names.sh PRESET}
cd "$(dirname "$0")/.."
listing=$(ctest --preset "$preset" -N)
names=$(sed -n 's/^ *Test *#[0-9]*: //p' <<<"$listing")
if [ -z "$names" ]; then
  echo "check-test-names: ctest --preset $preset -N lists no tests" >&2
  exit 1
fi
bad=$(grep -E 'byte object|/[0-9]+$' <<<"$names" || true)
if [ -n "$bad" ]; then
  echo "check-test-names: these $preset test names are byte dumps or bare indices;" >&2
  echo "give the suite's parameter a PrintTo and name its cases with test::ParamName:" >&2
  echo "$bad" >&2
  exit 1
fi
echo "check-test-names: $(wc -l <<<"$names") $preset test names, none a byte dump or a bare index"
