#!/usr/bin/env bash
# Fuzzes with AFL++, each target for the given time, in parallel: the
# unchanged checker in fork-server mode, one target per file it reads (the
# contestant's output, the input, the answer, each against fixed partners), and
# the pairs target in persistent mode, whose every input becomes a whole test
# that every implementation of the check must judge alike. Then replays
# everything found under AddressSanitizer and UndefinedBehaviorSanitizer.
# Fails, listing the inputs, on any crash (for pairs, any difference between
# the implementations), hang, sanitizer report, exit status that is no
# verdict, or changed file.
# The pairs target compares only the implementations this processor runs: it
# says which, and says so plainly when AVX2's is not among them.
#   fuzz/run.sh <seconds per target> [--save] [target...]
#   (targets: output input answer pairs, all by default; --save minimises the
#   queues into fuzz/corpus; with CHECKER_FUZZ_REQUIRE_AVX2 set, a run that
#   would not fuzz AVX2's implementation fails before it starts)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
usage="usage: fuzz/run.sh <seconds per target> [--save] [output|input|answer|pairs...]"
seconds=${1:?$usage}
shift
save=
if [[ ${1:-} == --save ]]; then
  save=--save
  shift
fi
targets=("$@")
((${#targets[@]})) || targets=(output input answer pairs)
work=$root/build/fuzz-work

echo "== building the instrumented programs (build/fuzz) and the sanitized ones (build/asan)"
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz --target checker pair_fuzzer pair_replay >/dev/null
cmake --preset asan >/dev/null
cmake --build --preset asan --target checker pair_replay >/dev/null
cc -O2 -shared -fPIC -o build/fuzz/no_wait.so fuzz/no_wait.c

rm -rf "$work"
mkdir -p "$work/fixed"
cp examples/input.txt examples/output.txt examples/answer.txt "$work/fixed/"
fixed=$work/fixed

# The command of each target, "@@" standing for the fuzzed file. The input
# target also names a result file, so that path is fuzzed too.
declare -A commands=(
  [output]="$root/build/fuzz/layout-checker $fixed/input.txt @@ $fixed/answer.txt"
  [input]="$root/build/fuzz/layout-checker @@ $fixed/output.txt $fixed/answer.txt $work/input.result"
  [answer]="$root/build/fuzz/layout-checker $fixed/input.txt $fixed/output.txt @@"
  [pairs]="$root/build/fuzz/fuzz/pair_fuzzer"
)
for target in "${targets[@]}"; do
  [[ -n ${commands[$target]:-} ]] || { echo "$usage" >&2; exit 2; }
done

# What the pairs target compares with the byte-by-byte reference, as this processor runs it.
avx2_fuzzed=
if [[ " ${targets[*]} " == *" pairs "* ]]; then
  implementations=$(build/fuzz/fuzz/pair_replay --implementations)
  compared=$(grep -vx byte-by-byte <<<"$implementations" | paste -sd ' ' -)
  echo "== pairs compares byte-by-byte with: $compared"
  if grep -qx avx2 <<<"$implementations"; then
    avx2_fuzzed=1
  else
    avx2_missing="this processor does not run the avx2 implementation"
    echo "NOTE: this processor lacks AVX2 (or BMI1, BMI2, LZCNT or POPCNT): the pairs target skips the avx2 implementation, which is NOT fuzzed"
  fi
else
  avx2_missing="the pairs target, the only one that compares the avx2 implementation, is not among those fuzzed"
fi
if [[ -n ${CHECKER_FUZZ_REQUIRE_AVX2:-} && -z $avx2_fuzzed ]]; then
  echo "FAILED: CHECKER_FUZZ_REQUIRE_AVX2 is set, but AVX2 would not be fuzzed: $avx2_missing"
  exit 1
fi

export AFL_SKIP_CPUFREQ=1 AFL_I_DONT_CARE_ABOUT_MISSING_CRASHES=1 AFL_NO_UI=1 AFL_NO_AFFINITY=1
export AFL_PRELOAD=$root/build/fuzz/no_wait.so
echo "== fuzzing ${targets[*]} for ${seconds}s each, in parallel"
for target in "${targets[@]}"; do
  mkdir -p "$work/$target/in"
  if [[ $target == pairs ]]; then
    # The pairs target's inputs are no text: its seeds come from its own encoder.
    build/fuzz/fuzz/pair_replay --write-seeds "$work/$target/in"
    dictionary=()
  else
    cp fuzz/seeds/"$target"/* "$work/$target/in/"
    dictionary=(-x fuzz/checker.dict)
  fi
  if compgen -G "fuzz/corpus/$target/*" >/dev/null; then cp fuzz/corpus/"$target"/* "$work/$target/in/"; fi
  # shellcheck disable=SC2086
  afl-fuzz -V "$seconds" -t 1000 -m none "${dictionary[@]}" \
    -i "$work/$target/in" -o "$work/$target/out" -- \
    ${commands[$target]} </dev/null >"$work/$target.log" 2>&1 &
done
status=0
wait || true

failures=()
for target in "${targets[@]}"; do
  stats=$work/$target/out/default/fuzzer_stats
  if [[ ! -f $stats ]]; then
    echo "$target: the fuzzer did not run; its log:"
    tail -n 30 "$work/$target.log"
    status=1
    continue
  fi
  execs=$(awk -F' *: *' '$1 == "execs_done" {print $2}' "$stats")
  runtime=$(awk -F' *: *' '$1 == "run_time" {print $2}' "$stats")
  paths=$(awk -F' *: *' '$1 == "corpus_count" {print $2}' "$stats")
  echo "$target: $execs executions in ${runtime}s, $paths inputs in the queue"
  if [[ $target == pairs ]]; then
    if [[ -n $avx2_fuzzed ]]; then
      echo "pairs: compared byte-by-byte with $compared"
    else
      echo "pairs: compared byte-by-byte with $compared; avx2 NOT fuzzed ($avx2_missing)"
    fi
  fi
  for kind in crashes hangs; do
    for found in "$work/$target/out/default/$kind"/id:*; do
      [[ -e $found ]] && failures+=("$target $kind: $found")
    done
  done
done

echo "== replaying every queued input under the sanitizers"
export ASAN_OPTIONS=exitcode=86:detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:exitcode=86
replayed=0
for target in "${targets[@]}"; do
  if [[ $target == pairs ]]; then
    # In one process: each input is judged by every implementation in turn.
    queue=$work/$target/out/default/queue
    code=0
    timeout 600 build/asan/fuzz/pair_replay "$queue" >"$work/replay.out" 2>"$work/replay.err" || code=$?
    replayed=$((replayed + $(find "$queue" -maxdepth 1 -type f -name 'id:*' | wc -l)))
    if ((code != 0)) || grep -q -e "Sanitizer" -e "runtime error" "$work/replay.err"; then
      failures+=("pairs replay (exit status $code): $(grep -v '^/' "$work/replay.err" | head -c 600) after $(grep '^/' "$work/replay.err" | tail -n 1)")
    fi
    continue
  fi
  for case in "$work/$target/out/default/queue"/id:*; do
    [[ -e $case ]] || continue
    before=$(sha256sum "$case" "$fixed"/*.txt)
    # shellcheck disable=SC2086
    args=${commands[$target]//@@/$case}
    args=${args#"$root/build/fuzz/layout-checker "}
    code=0
    # shellcheck disable=SC2086
    timeout 10 "$root/build/asan/layout-checker" $args </dev/null >/dev/null 2>"$work/replay.err" || code=$?
    replayed=$((replayed + 1))
    case $code in
      0 | 1 | 2 | 5) ;;
      *) failures+=("$target exit status $code: $case $(head -c 300 "$work/replay.err")") ;;
    esac
    if grep -q -e "Sanitizer" -e "runtime error" "$work/replay.err"; then
      failures+=("$target sanitizer report: $case")
    fi
    if [[ $before != "$(sha256sum "$case" "$fixed"/*.txt)" ]]; then
      failures+=("$target changed a file it reads: $case")
    fi
  done
done
echo "replayed $replayed inputs"

if [[ $save == --save ]]; then
  for target in "${targets[@]}"; do
    rm -rf "fuzz/corpus/$target"
    # shellcheck disable=SC2086
    afl-cmin -i "$work/$target/out/default/queue" -o "fuzz/corpus/$target" -t 1000 -m none -- \
      ${commands[$target]} >/dev/null
    # The fuzzer's names ("id:000001,time:...") hold colons, which no Windows
    # clone can check out: each input is named by a hash of its bytes instead.
    for kept in fuzz/corpus/"$target"/*; do
      hashed=fuzz/corpus/$target/$(sha256sum "$kept" | cut -c1-16)
      [[ $kept == "$hashed" ]] || mv -f -- "$kept" "$hashed"
    done
    # The fuzzer writes its queue for its owner alone; the suite may run as anyone.
    chmod a+r fuzz/corpus/"$target"/*
    echo "$target: $(ls "fuzz/corpus/$target" | wc -l) inputs kept in fuzz/corpus/$target"
  done
fi

if ((${#failures[@]})); then
  echo "FAILED: ${#failures[@]} findings"
  printf '  %s\n' "${failures[@]}"
  exit 1
fi
exit "$status"
