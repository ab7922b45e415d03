#!/usr/bin/env bash
# Measures the cutting solver on the challenge's instances, by hand (not in CI):
#   bench/cutting/run_roadef.sh [SECONDS] [SETS...]     e.g.  60 A   or   30 B X
# reads ../shared/roadef2018/ beside the repository, solves each instance of
# the sets one at a time on one core (lumi-cut from build/bin), checks every
# layout, and prints per instance the waste, the best known waste, their
# ratio, how many points of the glass used it is above the best known, the
# time and the peak memory; then the totals per set.
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
data=${ROADEF_DIR:-$here/../shared/roadef2018}
tool=${LUMI_CUT:-$here/build/bin/lumi-cut}
seconds=${1:-60}
shift || true
sets=${*:-A B X}
if [ ! -f "$data/best_known.csv" ]; then
  echo "no challenge data in $data: nothing measured"
  exit 0
fi
[ -x "$tool" ] || { echo "no $tool: build the lumi-cut target first"; exit 2; }
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
printf '%-5s %12s %12s %6s %7s %6s %8s %s\n' instance waste best ratio points secs peakMB check
for set in $sets; do
  for n in $(seq 1 20); do
    name=$set$n
    [ -f "$data/instances/${name}_batch.csv" ] || continue
    best=$(awk -F';' -v n="$name" '$1==n {print $4 " " $3}' "$data/best_known.csv")
    /usr/bin/time -f '%e %M' -o "$out/time" "$tool" solve "$data/instances/$name" -t "$seconds" \
      -o "$out/$name.csv" > "$out/solve" 2>&1 || { echo "$name: $(cat "$out/solve")"; continue; }
    check=$("$tool" check "$data/instances/$name" "$out/$name.csv" || true)
    read -r waste _ < <(cut -d' ' -f2 "$out/solve")
    read -r secs kb < "$out/time"
    echo "$name $waste $best $secs $kb $check" | awk '{
      ratio = $2 / $3; used = $2 + $4; bused = $3 + $4;
      points = 100 * ($2 / used - $3 / bused);
      verdict = ($7 == "waste" && $8 == $2) ? "ok" : "FAILED " $0;
      printf "%-5s %12d %12d %6.3f %7.2f %6.1f %8.1f %s\n", $1, $2, $3, ratio, points, $5, $6 / 1024, verdict }'
  done | tee "$out/set"
  awk -v s="$set" '{w += $2; b += $3} END { if (NR) printf "%-5s %12d %12d %6.3f  (%d instances)\n", s, w, b, w / b, NR }' "$out/set"
done
