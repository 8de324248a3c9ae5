#!/usr/bin/env bash
# How much of check/ a set of fuzzer inputs runs: replays them through programs
# built with clang's source-based coverage (build/coverage) and prints the
# line, branch and region figures of llvm-cov for each file of check/; with
# --missed, also every line of check/ that no input ran.
#   fuzz/coverage.sh <output|input|answer|pairs> <directory of inputs> [--missed]
# The checker targets run the checker on each input with the other two files
# from examples/, as fuzz/run.sh does; pairs replays the inputs in one process.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
usage="usage: fuzz/coverage.sh <output|input|answer|pairs> <directory of inputs> [--missed]"
target=${1:?$usage}
inputs=$(cd "${2:?$usage}" && pwd)
missed=${3:-}
build=$root/build/coverage
flags="-fprofile-instr-generate -fcoverage-mapping"

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=ON -DCHECKER_STATIC=OFF \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" >/dev/null
cmake --build "$build" --target checker pair_replay >/dev/null

profiles=$(mktemp -d "$build/profiles.XXXXXX")
trap 'rm -rf "$profiles"' EXIT
fixed=$root/examples
case $target in
  pairs)
    program=$build/fuzz/pair_replay
    LLVM_PROFILE_FILE=$profiles/replay.profraw "$program" "$inputs" >/dev/null 2>&1
    ;;
  output | input | answer)
    program=$build/layout-checker
    for case in "$inputs"/*; do
      [[ -f $case ]] || continue
      files=("$fixed/input.txt" "$fixed/output.txt" "$fixed/answer.txt")
      case $target in
        input) files[0]=$case ;;
        output) files[1]=$case ;;
        answer) files[2]=$case ;;
      esac
      LLVM_PROFILE_FILE=$profiles/%p.profraw "$program" "${files[@]}" </dev/null >/dev/null 2>&1 || true
    done
    ;;
  *)
    echo "$usage" >&2
    exit 2
    ;;
esac
llvm-profdata merge -sparse -o "$profiles/merged.profdata" "$profiles"/*.profraw
# Every source of check/, its rule/ and fast/ among them.
mapfile -t sources < <(find "$root/check" -name '*.cpp' -o -name '*.h' | sort)
llvm-cov report "$program" -instr-profile="$profiles/merged.profdata" "${sources[@]}"
if [[ $missed == --missed ]]; then
  llvm-cov show "$program" -instr-profile="$profiles/merged.profdata" "${sources[@]}" |
    grep -E '^/|^ +[0-9]+\| +0\|'
fi
