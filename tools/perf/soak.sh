#!/usr/bin/env bash
# Scene changes over and over through the driver, on the asan build: the map, an open place, the map again,
# leaving the place by its home button ("MenuObj") or the back key at seeded moments (in the place's
# opening, mid-search, during a toy's flight, with the album out); now and then a done place is played to
# its end instead, so the progress stays put. Resident memory (VmRSS) is read after switch 100 and at the
# end: growth at most 5 %. ASan's quarantine is kept small so its filling is not taken for growth.
# Usage: tools/perf/soak.sh [SWITCHES (default 1000)] [SEED (default 1)]; SOAK_PRESET=debug for a quick try.
set -euo pipefail
cd "$(dirname "$0")/../.."
switches=${1:-1000}
seed=${2:-1}
preset=${SOAK_PRESET:-asan}
cmake --preset "$preset" >&2
cmake --build --preset "$preset" --target lumo >&2
export SOAK_LUMO="build/$preset/app/lumo"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export ASAN_OPTIONS="quarantine_size_mb=8:detect_leaks=1${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
python3 - "$work" "$switches" "$seed" <<'PY'
import json, os, random, subprocess, sys
work, switches, seed = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
lumo = subprocess.Popen([os.environ["SOAK_LUMO"], "--headless", "--drive", "--seed", str(seed), "--data-dir", f"{work}/data"],
                        stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=open(f"{work}/stderr.txt", "w"), text=True)
def ask(**request):
    lumo.stdin.write(json.dumps(request) + "\n"); lumo.stdin.flush()
    answer = json.loads(lumo.stdout.readline())
    if not answer.get("ok") and request["cmd"] not in ("level",):
        lumo.stdin.write('{"cmd":"state"}\n'); lumo.stdin.flush()
        state = json.loads(lumo.stdout.readline())
        tail = open(f"{work}/stderr.txt").read().splitlines()[-12:]
        raise SystemExit(f"soak: switch {current}: {request} -> {answer}; scene {state.get('scene')}\n" + "\n".join(tail))
    return answer
def rss_kb():
    for line in open(f"/proc/{lumo.pid}/status"):
        if line.startswith("VmRSS:"): return int(line.split()[1])
def centre(r): return [r[0] + r[2] / 2, r[1] + r[3] / 2]
rng = random.Random(seed)
# Every place open and the introduction seen; the first five are done.
ask(cmd="set_pref", key="LEVEL", int=5); ask(cmd="set_pref", key="FIRSTRUN", int=1)
ask(cmd="wait_until", scene="MainMenu"); ask(cmd="wait_until", interactive=True)
ask(cmd="tap", path="PlayButton")
icons = ["house1Image", "house2Image", "house3Image", "sad1Image", "sad2Image", "sad3Image"]
rss = {}
current = 0
for switch in range(1, switches + 1):
    current = switch
    ask(cmd="wait_until", scene="GameMenu", timeout=30); ask(cmd="wait_until", interactive=True, timeout=30)
    play_through = rng.random() < 0.05
    ask(cmd="tap", path=icons[rng.randrange(5)])  # a done place: finishing it again keeps LEVEL at 5
    ask(cmd="wait_until", scene="Sample", timeout=30); ask(cmd="wait_until", interactive=True, timeout=30)
    moment = rng.choice(["opening", "search", "flight", "album"])
    steps = 0
    while True:
        level = ask(cmd="level")
        if not level.get("ok"): break  # already back on the map
        lit = level["lit"]
        if not play_through and (moment == "opening" or (moment == "search" and lit is not None)):
            break
        toys = level["toys"]
        if level["album"]:
            if not play_through and moment == "album": break
            waiting = [t for t in toys if t["state"] == "placed" and t["slot"] and t["touchable"]]
            # A flight takes a second; a tap on a flying toy starts its flight again.
            if waiting: ask(cmd="tap", at=centre(waiting[0]["picture"]))
            ask(cmd="step", frames=70 if waiting else 10)
        elif lit is not None and toys[lit]["touchable"]:
            ask(cmd="tap", at=centre(toys[lit]["picture"]))
            ask(cmd="step", frames=rng.randrange(5, 20) if moment == "flight" and not play_through else 70)
            if moment == "flight" and not play_through: break
        else:
            ask(cmd="step", frames=10)
        steps += 1
        if steps > 400: raise SystemExit(f"soak: switch {switch}: the place did not end: {level}")
    if ask(cmd="state")["scene"] == "Sample":
        # The home button hides once the place is won; the back key always leaves.
        home = ask(cmd="find", path="MenuObj").get("active_in_hierarchy")
        if home and rng.random() < 0.5: ask(cmd="tap", path="MenuObj")
        else: ask(cmd="key", key="Escape")
    if switch in (100, switches):
        ask(cmd="wait_until", scene="GameMenu", timeout=30); ask(cmd="step", frames=60)
        rss[switch] = rss_kb()
        print(f"soak: after switch {switch}: VmRSS {rss[switch] / 1024:.1f} MB", flush=True)
ask(cmd="quit")
lumo.wait()
err = open(f"{work}/stderr.txt").read()
bad = [w for w in ("ERROR: AddressSanitizer", "LeakSanitizer", "runtime error:") if w in err]
growth = (rss[switches] - rss[100]) / rss[100] * 100 if 100 in rss and switches > 100 else 0.0
print(f"soak: {switches} switches, growth {growth:.1f} % (goal <= 5 %), exit {lumo.returncode}, "
      f"sanitizer reports: {', '.join(bad) or 'none'}")
sys.exit(0 if growth <= 5 and not bad and lumo.returncode == 0 else 1)
PY
