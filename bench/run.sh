#!/usr/bin/env bash
# Measures the checker against the cost of just reading its files, on a matrix
# of shapes of text: for each shape, the whole check of a large valid test next
# to reading the same two files with dd (64 KiB reads), the time per word and
# the peak memory; then the start-up on a tiny test next to /bin/true, explain
# and the CMS checker next to the check on a fault at the end of the first
# shape's test, and the worst ratio of check to read last. Each figure is the
# median of the turns.
#   bench/run.sh [size in MiB, 128] [turns, 7] [start-up runs, 1000] [shape ...]
# Shapes are chosen by name (shell patterns); all of them by default.
# BASELINE=<checker> also times another build of the checker in the same turns,
# for a before and after side by side; BENCH_CPUS=<list> runs every timed
# command on those processors (taskset), away from the machine's other work.
# Needs hyperfine and GNU time (Debian: apt-get install hyperfine time).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
size=${1:-128}
runs=${2:-7}
startups=${3:-1000}
patterns=("${@:4}")
((${#patterns[@]})) || patterns=('*')

# name and shape (see bench/generate.cpp), covering every word length, gap,
# line end, width, alphabet and input line length, and where they stress the
# check: short words, single spaces, LF alone, CR alone, narrow lines.
shapes=(
  "mixed-1-12        words=1-12,spaces=1-3,tabs=6,ends=mixed,width=80,line=10"
  "lf-1-4            words=1-4,spaces=1,tabs=0,ends=lf,width=80,line=10"
  "cr-1-6-w16        words=1-6,spaces=1,tabs=0,ends=cr,width=16,line=10"
  "lf-1-9            words=1-9,spaces=1,tabs=0,ends=lf,width=80,line=10"
  "crlf-1-9          words=1-9,spaces=1,tabs=0,ends=crlf,width=80,line=10"
  "crlf-1-12-gaps    words=1-12,spaces=1-3,tabs=0,ends=crlf,width=80,line=10"
  "crlf-866-gaps     words=1-12,letters=cp866,spaces=1-2,tabs=0,ends=crlf,width=80,line=10"
  "lf-1-4-gaps-w16   words=1-4,spaces=1-3,tabs=0,ends=lf,width=16,line=10"
  "cr-1-4-tabs       words=1-4,spaces=1-3,tabs=50,ends=cr,width=80,line=10"
  "lf-1-9-tabs-w255  words=1-9,spaces=1-3,tabs=50,ends=lf,width=255,line=10"
  "cr-1-9-long       words=1-9,spaces=1,tabs=0,ends=cr,width=80,line=2000"
  "lf-1-24-w255-long words=1-24,spaces=1,tabs=0,ends=lf,width=255,line=2000"
  "crlf-1-24-gaps    words=1-24,spaces=1-3,tabs=0,ends=crlf,width=80,line=10"
  "cr-866-1-24-w255  words=1-24,letters=cp866,spaces=1-2,tabs=0,ends=cr,width=255,line=10"
  "crlf-1-4-w255-long words=1-4,spaces=1,tabs=0,ends=crlf,width=255,line=2000"
  "lf-866-1-9-w16    words=1-9,letters=cp866,spaces=1,tabs=0,ends=lf,width=16,line=10"
  "mixed-866-1-4-tabs-long words=1-4,letters=cp866,spaces=1-2,tabs=50,ends=mixed,width=80,line=2000"
  # Gaps of mixed widths, long words, one-letter words, one word a line and
  # lines of up to 32767 bytes. Gaps of 1 to 40 sum past 32 bits at this size:
  # such a test states 2147483647 and is judged a wrong sum after its whole report.
  "lf-1-12-gaps2     words=1-12,spaces=1-2,tabs=0,ends=lf,width=80,line=10"
  "lf-1-12-gaps3     words=1-12,spaces=1-3,tabs=0,ends=lf,width=80,line=10"
  "lf-1-12-gaps40    words=1-12,spaces=1-40,tabs=0,ends=lf,width=80,line=10,over=wrong-sum"
  "lf-1-24-gaps2     words=1-24,spaces=1-2,tabs=0,ends=lf,width=80,line=10"
  "lf-866-gaps2      words=1-12,letters=cp866,spaces=1-2,tabs=0,ends=lf,width=80,line=10"
  "lf-1-1            words=1,spaces=1,tabs=0,ends=lf,width=80,line=10"
  "lf-1-12-one-a-line words=1-12,spaces=1,tabs=0,ends=lf,width=80,line=10,breaks=100"
  "lf-1-9-w32767     words=1-9,spaces=1,tabs=0,ends=lf,width=32767,line=10"
)

for tool in hyperfine /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "bench: needs $tool (apt-get install hyperfine time)" >&2; exit 2; }
done

cmake --preset release >/dev/null
cmake --build --preset release --target checker checker-explain checker-cms generate >/dev/null
checker=$root/build/release/layout-checker
explain=$root/build/release/layout-checker-explain
cms=$root/build/release/layout-checker-cms
generate=$root/build/release/bench/generate
baseline=${BASELINE:-}
pin=()
[[ -z ${BENCH_CPUS:-} ]] || pin=(taskset -c "$BENCH_CPUS")

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A test of $2 MiB of shape $3 under the name $1, judged ok by every checker
# timed (or a wrong sum, where the shape's sum passes 32 bits); prints its
# number of words.
make_test() {
  local words program expected=0
  # A small test of such a shape may still sum within 32 bits.
  [[ $3 != *over=wrong-sum* ]] || expected='[01]'
  words=$("$generate" $(($2 * 1048576)) "$work/$1.in" "$work/$1.out" "$work/$1.ans" "$3")
  for program in "$checker" $baseline; do
    "$program" "$work/$1.in" "$work/$1.out" "$work/$1.ans" "$work/result"
    grep -q "^.Result Number = $expected" "$work/result" ||
      { echo "bench: $program does not judge the generated test $1 as expected" >&2; exit 1; }
  done
  # Written-back files, so that no flush to the disk runs beside the timings.
  sync
  echo "$words"
}

# Peak resident memory (KiB) of the check of test $1: the largest of three
# runs, as one run now and then shows a hundred KiB or more too little.
peak_of() {
  local _ peak largest=0
  for _ in 1 2 3; do
    # shellcheck disable=SC2069  # time's report on the standard error is what is kept
    peak=$(/usr/bin/time -f %M "$checker" "$work/$1.in" "$work/$1.out" "$work/$1.ans" "$work/result" 2>&1 >/dev/null)
    ((peak > largest)) && largest=$peak
  done
  echo "$largest"
}

# hyperfine on the chosen processors, its warnings about outliers kept back
# (the turns are the answer to them) unless it fails.
timed() {
  "${pin[@]}" hyperfine -N --style none "$@" >/dev/null 2>"$work/hyperfine.log" ||
    { cat "$work/hyperfine.log" >&2; exit 1; }
}

# The seconds of each command of a hyperfine CSV export, on one line.
times_of() { tail -n +2 "$1" | awk -F, '{ printf "%s ", $4 } END { print "" }'; }

: >"$work/table"
first=
for entry in "${shapes[@]}"; do
  read -r name shape <<<"$entry"
  chosen=
  for pattern in "${patterns[@]}"; do
    # shellcheck disable=SC2053  # the pattern is meant to match as a pattern
    [[ $name == $pattern ]] && chosen=1
  done
  [[ -n $chosen ]] || continue
  [[ -n $first ]] || { first=$name; first_shape=$shape; }

  make_test "$name-small" 1 "$shape" >/dev/null
  small_peak=$(peak_of "$name-small")
  words=$(make_test "$name" "$size" "$shape")
  # The check and the two reads take turns, one run each, so that a slow spell
  # of a shared machine falls on all of them alike rather than on whichever ran
  # through it.
  files="$work/$name.in $work/$name.out $work/$name.ans $work/result"
  commands=("$checker $files")
  [[ -z $baseline ]] || commands+=("$baseline $files")
  commands+=("dd if=$work/$name.in of=/dev/null bs=64K" "dd if=$work/$name.out of=/dev/null bs=64K")
  timed -r 1 "${commands[@]}"  # warm-up
  : >"$work/turns"
  for ((turn = 0; turn < runs; turn++)); do
    timed -r 1 --export-csv "$work/turn.csv" "${commands[@]}"
    times_of "$work/turn.csv" >>"$work/turns"
  done
  if [[ $name == "$first" ]]; then
    # wc -w runs apart, on the first shape only: its seconds of work would slow
    # whatever ran right after it.
    timed -w 1 -r 3 --export-csv "$work/words.csv" "wc -w $work/$name.in $work/$name.out"
    wc_seconds=$(times_of "$work/words.csv")
    wc_check=$(awk '{ print $1 }' "$work/turns" | sort -g | awk '{ t[NR] = $1 } END { print t[int((NR + 1) / 2)] }')
  fi
  peak=$(peak_of "$name")
  echo "$name $words $small_peak $peak $(tr ' \n' ':;' <"$work/turns")" >>"$work/table"
  rm -f "$work/$name".* "$work/$name-small".*
done
[[ -s $work/table ]] || { echo "bench: no shape matches ${patterns[*]}" >&2; exit 2; }

# Start-up: a tiny test that is judged ok, against a program that does nothing.
printf '10\r\nab cd\r\n' >"$work/tin"
printf '1\r\nab cd\r\n' >"$work/tout"
printf '1\r\n' >"$work/tans"
tiny_commands=("$checker $work/tin $work/tout $work/tans $work/result" /bin/true)
[[ -z $baseline ]] || tiny_commands+=("$baseline $work/tin $work/tout $work/tans $work/result")
timed -w 20 -r "$startups" --export-csv "$work/start.csv" "${tiny_commands[@]}"
read -r tiny nothing basetiny <<<"$(times_of "$work/start.csv")"

# Changes the last byte of file $1's last word (its last byte that is no blank)
# to another letter.
change_last_word() {
  local at byte letter=q
  at=$(($(stat -c %s "$1") - 1))
  while ((at >= 0)); do
    byte=$(tail -c +$((at + 1)) "$1" | head -c 1 | od -An -tu1 | tr -d ' ')
    case $byte in 9 | 10 | 13 | 32) at=$((at - 1)) ;; *) break ;; esac
  done
  [[ $byte != 113 ]] || letter=z
  printf %s "$letter" | dd of="$1" bs=1 seek="$at" conv=notrunc status=none
}

# A fault at the end: the first shape's test with the output's last word
# changed, judged in turns by the checker, by explain and by the CMS checker,
# which also find the fault's line and column in both files (and the
# baseline's own explain and CMS checker, where they lie beside it).
make_test fault "$size" "$first_shape" >/dev/null
change_last_word "$work/fault.out"
fault=("$checker $work/fault.in $work/fault.out $work/fault.ans $work/result"
  "$explain $work/fault.in $work/fault.out $work/fault.ans" "$cms $work/fault.in $work/fault.ans $work/fault.out")
based=
if [[ -n $baseline && -x ${baseline%/*}/layout-checker-explain && -x ${baseline%/*}/layout-checker-cms ]]; then
  based=1
  fault+=("$baseline $work/fault.in $work/fault.out $work/fault.ans $work/result"
    "${baseline%/*}/layout-checker-explain $work/fault.in $work/fault.out $work/fault.ans"
    "${baseline%/*}/layout-checker-cms $work/fault.in $work/fault.ans $work/fault.out")
fi
timed -i -r 1 "${fault[@]}"  # warm-up
: >"$work/fault-turns"
for ((turn = 0; turn < runs; turn++)); do
  timed -i -r 1 --export-csv "$work/turn.csv" "${fault[@]}"
  times_of "$work/turn.csv" >>"$work/fault-turns"
done
faults=$(awk '{ for (i = 1; i <= NF; i++) t[i] = t[i] $i ":" } END { for (i = 1; i <= NF; i++) printf "%s ", t[i] }' "$work/fault-turns")
rm -f "$work"/fault.*

awk -v size="$size" -v runs="$runs" -v cores="$(nproc)" -v baseline="$baseline" \
    -v tiny="$tiny" -v nothing="$nothing" -v basetiny="${basetiny:-0}" -v wc="${wc_seconds:-0}" -v wccheck="${wc_check:-0}" \
    -v first="$first" -v faults="$faults" -v based="$based" '
function median(list, n,   i, j, t, v) {
  for (i = 1; i <= n; i++) v[i] = list[i]
  for (i = 2; i <= n; i++) for (j = i; j > 1 && v[j - 1] > v[j]; j--) { t = v[j]; v[j] = v[j - 1]; v[j - 1] = t }
  return n % 2 ? v[(n + 1) / 2] : (v[n / 2] + v[n / 2 + 1]) / 2
}
function verdict(ok) { return ok ? "yes" : "no" }
BEGIN {
  printf "checker: %d MiB reports, %d turns, %d cores; medians of the turns, the spread of check / read in brackets\n\n", size, runs, cores
  printf "%-24s %7s %9s %8s %6s %13s %8s", "shape", "Mwords", "check ms", "read ms", "ratio", "spread", "ns/word"
  if (baseline != "") printf " %9s %6s %8s", "base ms", "ratio", "ns/word"
  printf " %9s\n", "peak KiB"
}
{
  name = $1; words = $2; smallPeak = $3; peakKiB = $4
  n = split($5, turns, ";") - 1
  for (t = 1; t <= n; t++) {
    k = split(turns[t], f, ":") - 1
    check[t] = f[1]
    if (baseline != "") base[t] = f[2]
    read[t] = f[k - 1] + f[k]
    ratio[t] = check[t] / read[t]
  }
  c = median(check, n); r = median(read, n)
  low = high = ratio[1]
  for (t = 2; t <= n; t++) { if (ratio[t] < low) low = ratio[t]; if (ratio[t] > high) high = ratio[t] }
  printf "%-24s %7.2f %9.1f %8.1f %6.2f %13s %8.2f", name, words / 1e6, c * 1000, r * 1000, c / r, \
    sprintf("(%.2f-%.2f)", low, high), c * 1e9 / words
  if (baseline != "") {
    b = median(base, n)
    printf " %9.1f %6.2f %8.2f", b * 1000, b / r, b * 1e9 / words
  }
  printf " %9d\n", peakKiB
  if (c / r > worst) { worst = c / r; worstName = name }
  if (peakKiB > largest) largest = peakKiB
  growth = peakKiB - smallPeak; if (growth < 0) growth = -growth
  if (growth > mostGrowth) mostGrowth = growth
}
END {
  printf "\n%-44s %10s  %-22s %s\n", "measure", "figure", "target", "holds"
  row("largest peak memory (KiB)", largest, "<= 3072", verdict(largest <= 3072))
  row(sprintf("peak at %d MiB - peak at 1 MiB (KiB)", size), mostGrowth, "<= 64", verdict(mostGrowth <= 64))
  if (wccheck > 0) row("wc -w / check on " first, wc / wccheck, ">= 5", verdict(wc / wccheck >= 5))
  row("tiny test (ms)", tiny * 1000, "", "")
  if (baseline != "") row("tiny test, baseline (ms)", basetiny * 1000, "", "")
  row("/bin/true (ms)", nothing * 1000, "", "")
  row("tiny test / true", tiny / nothing, "<= 1.5", verdict(tiny / nothing <= 1.5))
  row("worst check / read (" worstName ")", worst, "<= 1.5", verdict(worst <= 1.5))
  # The fault at the end: the median of each program, and explain and the CMS checker to the check.
  k = split(faults, program, " ")
  for (i = 1; i <= k; i++) {
    n = split(program[i], parts, ":") - 1
    for (j = 1; j <= n; j++) vals[j] = parts[j]
    fm[i] = median(vals, n)
  }
  row("fault at the end: check (ms)", fm[1] * 1000, "", "")
  row("fault at the end: explain / check", fm[2] / fm[1], "<= 3", verdict(fm[2] / fm[1] <= 3))
  row("fault at the end: CMS checker / check", fm[3] / fm[1], "<= 3", verdict(fm[3] / fm[1] <= 3))
  if (based != "") {
    row("fault at the end: baseline check (ms)", fm[4] * 1000, "", "")
    row("fault at the end: baseline explain / check", fm[5] / fm[4], "", "")
    row("fault at the end: baseline CMS checker / check", fm[6] / fm[4], "", "")
  }
}
function row(name, value, target, holds) { printf "%-44s %10.2f  %-22s %s\n", name, value, target, holds }' "$work/table"
