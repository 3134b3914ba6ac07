#!/usr/bin/env bash
# Fuzzes one target for longer than ./test does: tools/fuzz.sh NAME [seconds] [libFuzzer flags...]
# Works on a copy of the target's committed corpus in build-fuzz/, so new inputs never land in fuzz/.
set -euo pipefail
cd "$(dirname "$0")/.."

if (($# < 1)); then
  echo "usage: tools/fuzz.sh NAME [seconds] [libFuzzer flags...]" >&2
  exit 2
fi
name=$1
seconds=${2:-60}
shift $(($# < 2 ? $# : 2))

tools/setup.sh
cmake -S . -B build-fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DICON_FUZZ=ON -DICON_SANITIZE=ON -DICON_PURE_ONLY=ON >/dev/null
cmake --build build-fuzz -j "$(nproc)" --target "$name"

# The corpus test's command names the fuzzer binary and its corpus folder.
command=$(ctest --test-dir build-fuzz -N -V -R "^${name}_corpus\$" | sed -n 's/^.*Test command: //p')
if [[ -z $command ]]; then
  echo "tools/fuzz.sh: no fuzzer named $name (see fuzz/*.cmake)" >&2
  exit 2
fi
binary=${command%% *}
seeds=$(sed 's/.* "\{0,1\}\([^"]*\)"\{0,1\}$/\1/' <<<"$command")

work=build-fuzz/corpus/$name
artifacts=build-fuzz/artifacts/$name/
mkdir -p "$work" "$artifacts"
cp -rn "$seeds"/. "$work"/

export ASAN_OPTIONS=${ASAN_OPTIONS:-halt_on_error=1:abort_on_error=1:print_stacktrace=1:detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}
echo "Fuzzing $name for $seconds s; corpus $work, findings in $artifacts"
exec "$binary" -max_total_time="$seconds" -artifact_prefix="$artifacts" "$@" "$work"
