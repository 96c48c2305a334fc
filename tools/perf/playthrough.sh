#!/usr/bin/env bash
# The whole game played by the bot, headless, from a fresh data folder: five runs of the release build, then
# the medians of game seconds per wall second (goal: 500 or more) and of peak resident memory (goal: 120 MB
# or less), from each run's report. Arguments go to lumo (e.g. --drag). Exit 1 when a run does not finish.
set -euo pipefail
cd "$(dirname "$0")/../.."
cmake --preset release >&2
cmake --build --preset release --target lumo >&2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for run in 1 2 3 4 5; do
  if ! build/release/app/lumo --headless --autoplay --seed 1 --data-dir "$work/data$run" \
      --autoplay-report "$work/report$run.json" "$@" 2>"$work/log$run.txt"; then
    echo "playthrough: run $run did not finish (log: the last lines follow)" >&2
    tail -20 "$work/log$run.txt" >&2
    exit 1
  fi
done
python3 - "$work" <<'PY'
import json, statistics, sys
reports = [json.load(open(f"{sys.argv[1]}/report{i}.json")) for i in range(1, 6)]
speed = statistics.median(r["game_seconds"] / r["wall_seconds"] for r in reports)
rss = statistics.median(r["peak_rss_mb"] for r in reports)
print(f"playthrough: {reports[0]['game_seconds']:.1f} game seconds, {reports[0]['frames']} frames, "
      f"{reports[0]['locations_done']} locations")
print(f"playthrough: median speed {speed:.0f}x real time (goal >= 500x), "
      f"median peak RSS {rss:.1f} MB (goal <= 120 MB)")
PY
