#!/usr/bin/env bash
# Speaks one phrase with espeak-ng and writes it as a 48 kHz mono OGG Vorbis file at the voice level.
#   voice.sh <speakers.txt> <languages.txt> <Language> <phrase.txt> <out.ogg>
# The phrase file holds the words (UTF-8), optionally after a first line "speaker: <name>". Several names
# joined by "+" ("speaker: Lumo+Cat+Teacher") speak the words together, a few hundredths of a second apart,
# mixed into one chorus.
set -euo pipefail
speakers=$1 languages=$2 language=$3 phrase=$4 out=$5

lookup() {  # <table> <key>: the rest of the key's line, comments and blank lines skipped
  awk -v k="$2" '!/^[[:space:]]*(#|$)/ && $1 == k { $1 = ""; sub(/^ +/, ""); print; exit }' "$1"
}

voice=$(lookup "$languages" "$language")
[ -n "$voice" ] || { echo "voice.sh: no espeak-ng voice for language \"$language\" in $languages" >&2; exit 1; }
speaker=Lumo
first=$(head -n 1 "$phrase")
if [[ $first =~ ^speaker:[[:space:]]*([^[:space:]]+) ]]; then speaker=${BASH_REMATCH[1]}; fi
IFS=+ read -r -a chorus <<<"$speaker"
[ ${#chorus[@]} -gt 0 ] || { echo "voice.sh: no speaker named in $phrase" >&2; exit 1; }
for who in "${chorus[@]}"; do
  read -r variant speed pitch <<<"$(lookup "$speakers" "$who")"
  [ -n "${pitch:-}" ] || { echo "voice.sh: unknown speaker \"$who\" in $speakers" >&2; exit 1; }
done

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
grep -v '^speaker:' "$phrase" > "$tmp/text.txt"
[ -s "$tmp/text.txt" ] || { echo "voice.sh: $phrase has no words" >&2; exit 1; }
if [ ${#chorus[@]} -eq 1 ]; then
  read -r variant speed pitch <<<"$(lookup "$speakers" "$speaker")"
  espeak-ng -b 1 -v "$voice+$variant" -s "$speed" -p "$pitch" -f "$tmp/text.txt" -w "$tmp/raw.wav"
else
  # A chorus: each speaker on their own, each one 35 ms after the one before (together, but never one
  # voice phasing with itself), mixed at equal shares.
  parts=()
  for i in "${!chorus[@]}"; do
    read -r variant speed pitch <<<"$(lookup "$speakers" "${chorus[$i]}")"
    espeak-ng -b 1 -v "$voice+$variant" -s "$speed" -p "$pitch" -f "$tmp/text.txt" -w "$tmp/one.wav"
    sox "$tmp/one.wav" -r 22050 -c 1 "$tmp/part$i.wav" pad "$(awk -v i="$i" 'BEGIN { printf "%.3f", 0.035 * i }')"
    parts+=("$tmp/part$i.wav")
  done
  sox -m "${parts[@]}" "$tmp/raw.wav"
fi
# A gentle high-pass takes the rumble out; a little silence around the words keeps them from clipping in.
# A fast, gentle compressor evens the syllables out, so the voice is clearly heard over the music without
# loud peaks (its peak-to-RMS ratio drops from about 18 dB to 13 dB).
sox "$tmp/raw.wav" -r 48000 -c 1 -e floating-point "$tmp/mid.wav" gain -6 highpass 90 \
  compand 0.0005,0.06 3:-70,-70,-45,-24,-24,-14,-12,-11,0,-10 0 -70 0.006 pad 0.03 0.08
# The voice level: RMS about -16 dB over the whole phrase (about -14.5 dB over the spoken parts), peaks no
# higher than -1 dB; the VOICE group's multiplier sets it above the music at the output.
read -r rms peak < <(sox "$tmp/mid.wav" -n stat 2>&1 |
  awk '/^RMS +amplitude/ {r=$3} /^Maximum amplitude/ {p=$3} /^Minimum amplitude/ {m=-$3} END {if (m > p) p = m; print r, p}')
gain=$(awk -v r="$rms" -v p="$peak" 'BEGIN { g = (r > 0) ? 0.1585 / r : 1; if (p > 0 && g * p > 0.891) g = 0.891 / p; printf "%.4f", g }')
mkdir -p "$(dirname "$out")"
sox "$tmp/mid.wav" -C 4 "$tmp/out.ogg" vol "$gain"
mv "$tmp/out.ogg" "$out"
