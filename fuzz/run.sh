#!/usr/bin/env bash
# Fuzzes the unchanged checker with AFL++ in fork-server mode, one target per
# file it reads (the contestant's output, the input, the answer), each for the
# given time, then replays everything found under AddressSanitizer and
# UndefinedBehaviorSanitizer. Fails, listing the inputs, on any crash, hang,
# sanitizer report, exit status that is no verdict, or changed file.
#   fuzz/run.sh <seconds per target> [--save]   (--save minimises the queues into fuzz/corpus)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
seconds=${1:?usage: fuzz/run.sh <seconds per target> [--save]}
save=${2:-}
work=$root/build/fuzz-work

echo "== building the instrumented checker (build/fuzz) and the sanitized one (build/asan)"
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz --target checker >/dev/null
cmake --preset asan >/dev/null
cmake --build --preset asan --target checker >/dev/null
cc -O2 -shared -fPIC -o build/fuzz/no_wait.so fuzz/no_wait.c

rm -rf "$work"
mkdir -p "$work/fixed"
cp examples/input.txt examples/output.txt examples/answer.txt "$work/fixed/"
fixed=$work/fixed

# The arguments of each target, "@@" standing for the fuzzed file. The input
# target also names a result file, so that path is fuzzed too.
declare -A arguments=(
  [output]="$fixed/input.txt @@ $fixed/answer.txt"
  [input]="@@ $fixed/output.txt $fixed/answer.txt $work/input.result"
  [answer]="$fixed/input.txt $fixed/output.txt @@"
)
targets=(output input answer)

export AFL_SKIP_CPUFREQ=1 AFL_I_DONT_CARE_ABOUT_MISSING_CRASHES=1 AFL_NO_UI=1 AFL_NO_AFFINITY=1
export AFL_PRELOAD=$root/build/fuzz/no_wait.so
echo "== fuzzing ${targets[*]} for ${seconds}s each, in parallel"
for target in "${targets[@]}"; do
  mkdir -p "$work/$target/in"
  cp fuzz/seeds/"$target"/* "$work/$target/in/"
  if [[ -d fuzz/corpus/$target ]]; then cp fuzz/corpus/"$target"/* "$work/$target/in/"; fi
  # setsid: no controlling terminal, so the verdict line goes to standard error,
  # which the fuzzer discards.
  # shellcheck disable=SC2086
  setsid afl-fuzz -V "$seconds" -t 1000 -m none -x fuzz/checker.dict \
    -i "$work/$target/in" -o "$work/$target/out" -- \
    "$root/build/fuzz/checker" ${arguments[$target]} </dev/null >"$work/$target.log" 2>&1 &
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
  for case in "$work/$target/out/default/queue"/id:*; do
    [[ -e $case ]] || continue
    before=$(sha256sum "$case" "$fixed"/*.txt)
    # shellcheck disable=SC2086
    args=${arguments[$target]//@@/$case}
    code=0
    # shellcheck disable=SC2086
    timeout 10 setsid "$root/build/asan/checker" $args </dev/null >/dev/null 2>"$work/replay.err" || code=$?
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
      "$root/build/fuzz/checker" ${arguments[$target]} >/dev/null
    echo "$target: $(ls "fuzz/corpus/$target" | wc -l) inputs kept in fuzz/corpus/$target"
  done
fi

if ((${#failures[@]})); then
  echo "FAILED: ${#failures[@]} findings"
  printf '  %s\n' "${failures[@]}"
  exit 1
fi
exit "$status"
