#!/usr/bin/env bash
# How much of the checker the suite runs: builds build/coverage with gcc's
# --coverage (gcov), runs the whole suite as the test preset does (the
# programs it starts count too), and prints gcovr's lines and branches of
# check/, framework/ and adapters/feedback/, each file and the total; fails
# when the total is below 98% of the lines or 95% of the branches. Only code
# that runs can count: tables and checks that only the compiler evaluates
# (constexpr, static_assert) have no lines in gcov.
#   tests/coverage.sh [--missed] [ctest arguments...]
#   (--missed also lists each line and branch that no test ran)
# Needs gcovr (Debian: apt-get install gcovr).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=$root/build/coverage
missed=
if [[ ${1:-} == --missed ]]; then
  missed=1
  shift
fi
command -v gcovr >/dev/null || { echo "gcovr is not installed (Debian: apt-get install gcovr)" >&2; exit 2; }

# Unoptimised, so that each line and branch stands as written; the hardening
# and the static link of the release builds are left out, as under the sanitizers.
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Debug -DBUILD_TESTING=ON -DCHECKER_STATIC=OFF \
  -DCHECKER_HARDEN=OFF -DCMAKE_C_FLAGS="--coverage" -DCMAKE_CXX_FLAGS="--coverage" \
  -DCMAKE_EXE_LINKER_FLAGS="--coverage" >/dev/null
cmake --build "$build" --parallel 4 >/dev/null
find "$build" -name '*.gcda' -delete

# The suite's programs write their counts where they were built, as any user
# the tests run them as: the count files are made writable by all. One that
# runs where it cannot write them (a sandbox) says so in a file of its own
# where its environment names it, not on the terminal the tests read.
find "$build" -name '*.gcno' -printf '%h\0' | sort -zu | xargs -0 chmod a+rwx
# Two tests cannot pass counted: one leaves the checker no descriptor to write
# its counts with, and one signals the checker at its calls on files, which
# the writing of the counts adds to.
uncounted='^(Files.NoDescriptorLeftIsTheCheckersFailureForEveryFile|ResultFile.ASignalDuringTheWriteActsOnlyOnceTheVerdictIsWhole)$'
errors=$build/gcov-errors.txt
rm -f "$errors"
status=0
(umask 000 && GCOV_ERROR_FILE=$errors ctest --test-dir "$build" --parallel 4 --label-exclude wine \
  --exclude-regex "$uncounted" --output-on-failure --no-tests=error "$@") || status=$?
((status == 0)) || echo "coverage: the suite failed (exit status $status); the figures below are of what ran"
if [[ -s $errors ]]; then echo "coverage: some runs could not write their counts (see $errors)"; fi

filters=(--root "$root" --object-directory "$build" --filter 'check/' --filter 'framework/'
  --filter 'adapters/feedback/' --exclude-unreachable-branches --exclude-throw-branches)
gcovr "${filters[@]}" --txt - --sort-percentage
gcovr "${filters[@]}" --branches --txt - --sort-percentage
if [[ -n $missed ]]; then
  gcovr "${filters[@]}" --json "$build/coverage.json" >/dev/null
  python3 - "$build/coverage.json" <<'EOF'
import json, sys
for f in json.load(open(sys.argv[1]))["files"]:
    for line in f["lines"]:
        if line.get("gcovr/noncode"):
            continue
        gaps = [b for b in line["branches"] if b["count"] == 0]
        if line["count"] == 0:
            print(f'{f["file"]}:{line["line_number"]}: not run')
        elif gaps:
            print(f'{f["file"]}:{line["line_number"]}: {len(gaps)} of {len(line["branches"])} branches not taken')
EOF
fi
gcovr "${filters[@]}" --fail-under-line 98 --fail-under-branch 95 >/dev/null || {
  echo "coverage: below 98% of the lines or 95% of the branches"
  exit 1
}
exit "$status"
