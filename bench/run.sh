#!/usr/bin/env bash
# Measures the checker against the cost of just reading its files: the whole
# check of a large report next to dd (64 KiB reads) and wc -w on the same two
# files, peak memory at three sizes, and the start-up on a tiny test next to
# /bin/true. Prints a table with the targets and whether each holds.
#   bench/run.sh [size in MiB, 256] [timed runs, 7] [start-up runs, 1000]
# Needs hyperfine and GNU time (Debian: apt-get install hyperfine time).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
size=${1:-256}
runs=${2:-7}
startups=${3:-1000}

for tool in hyperfine /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "bench: needs $tool (apt-get install hyperfine time)" >&2; exit 2; }
done

cmake --preset release >/dev/null
cmake --build --preset release --target checker generate >/dev/null
checker=$root/build/release/checker
generate=$root/build/release/bench/generate

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A test of `size` MiB, and the checker's verdict on it: it must be ok.
make_test() {
  "$generate" $(($1 * 1048576)) "$work/in$1" "$work/out$1" "$work/ans$1"
  "$checker" "$work/in$1" "$work/out$1" "$work/ans$1" "$work/result"
  grep -q '^.Result Number = 0' "$work/result" || { echo "bench: the generated test is not ok" >&2; exit 1; }
  # Written-back files, so that no flush to the disk runs beside the timings.
  sync
}

# The median seconds of each command, in order, from a hyperfine CSV export.
medians() { tail -n +2 "$1" | awk -F, '{ print $4 }'; }

make_test "$size"
# The check and the two reads take turns, one run each, so that a slow spell of
# a shared machine falls on all three alike rather than on whichever ran
# through it. wc -w runs apart, afterwards: its seconds of work would slow
# whatever ran right after it.
turn_commands=(
  "$checker $work/in$size $work/out$size $work/ans$size $work/result"
  "dd if=$work/in$size of=/dev/null bs=64K"
  "dd if=$work/out$size of=/dev/null bs=64K")
hyperfine -N -r 1 "${turn_commands[@]}" >/dev/null  # warm-up
for ((turn = 0; turn < runs; turn++)); do
  hyperfine -N -r 1 --export-csv "$work/turn.csv" "${turn_commands[@]}" >/dev/null
  medians "$work/turn.csv" >>"$work/turns"
done
# The median of command k's runs: every third line of the turns, from line k + 1.
median_of() {
  awk -v k="$1" 'NR % 3 == (k + 1) % 3' "$work/turns" | sort -g |
    awk '{ t[NR] = $1 } END { print NR % 2 ? t[(NR + 1) / 2] : (t[NR / 2] + t[NR / 2 + 1]) / 2 }'
}
check=$(median_of 0) read_in=$(median_of 1) read_out=$(median_of 2)
hyperfine -N -w 1 -r "$runs" --export-csv "$work/words.csv" "wc -w $work/in$size $work/out$size" >/dev/null
words=$(medians "$work/words.csv")

# Peak resident memory at 1 MiB, 64 MiB (or less) and the full size.
middle=$((size < 64 ? (size + 1) / 2 : 64))
peaks=()
for mib in 1 "$middle" "$size"; do
  [[ -e $work/in$mib ]] || make_test "$mib"
  peaks+=("$(/usr/bin/time -f %M "$checker" "$work/in$mib" "$work/out$mib" "$work/ans$mib" "$work/result" 2>&1 >/dev/null)")
done

# Start-up: a tiny test that is judged ok, against a program that does nothing.
printf '10\r\nab cd\r\n' >"$work/tin"
printf '1\r\nab cd\r\n' >"$work/tout"
printf '1\r\n' >"$work/tans"
hyperfine -N -w 20 -r "$startups" --export-csv "$work/start.csv" \
  "$checker $work/tin $work/tout $work/tans $work/result" /bin/true >/dev/null
mapfile -t start < <(medians "$work/start.csv")
tiny=${start[0]} nothing=${start[1]}

awk -v size="$size" -v check="$check" -v rin="$read_in" -v rout="$read_out" -v words="$words" \
    -v p1="${peaks[0]}" -v pm="${peaks[1]}" -v pn="${peaks[2]}" -v middle="$middle" \
    -v tiny="$tiny" -v nothing="$nothing" -v cores="$(nproc)" 'BEGIN {
  read = rin + rout
  printf "checker: %d MiB report, %d cores; medians of the runs\n\n", size, cores
  printf "%-40s %12s  %-22s %s\n", "measure", "figure", "target", "holds"
  row("whole check (ms)", check * 1000, "", "")
  row("reading both files, 64 KiB dd (ms)", read * 1000, "", "")
  row("wc -w on both files (ms)", words * 1000, "", "")
  row("check / read", check / read, "<= 3 (reach for 1.5)", check / read <= 3 ? (check / read <= 1.5 ? "yes, both" : "yes") : "no")
  row("wc -w / check", words / check, ">= 5", words / check >= 5 ? "yes" : "no")
  peak = p1 > pm ? p1 : pm; peak = peak > pn ? peak : pn
  row("peak memory at 1 MiB (KiB)", p1, "", "")
  row(sprintf("peak memory at %d MiB (KiB)", middle), pm, "", "")
  row(sprintf("peak memory at %d MiB (KiB)", size), pn, "", "")
  row("largest peak (KiB)", peak, "<= 3072", peak <= 3072 ? "yes" : "no")
  growth = pn - p1; if (growth < 0) growth = -growth
  row("peak at full size - peak at 1 MiB (KiB)", growth, "<= 64", growth <= 64 ? "yes" : "no")
  row("tiny test (ms)", tiny * 1000, "", "")
  row("/bin/true (ms)", nothing * 1000, "", "")
  row("tiny test / true", tiny / nothing, "<= 1.5", tiny / nothing <= 1.5 ? "yes" : "no")
}
function row(name, value, target, holds) { printf "%-40s %12.2f  %-22s %s\n", name, value, target, holds }'
