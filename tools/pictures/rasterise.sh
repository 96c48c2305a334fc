#!/usr/bin/env bash
# Turns one picture source (SVG) into the PNG the game loads: rasterise.sh <in.svg> <out.png>
# A source must carry a viewBox and must not embed bitmaps or pull in outside files, so every picture
# stays a small, sharp vector drawing that the build can redo at any size.
set -euo pipefail
in="$1"
out="$2"
if ! grep -q 'viewBox=' "$in"; then
  echo "pictures: $in has no viewBox" >&2
  exit 1
fi
if grep -qiE '<image[[:space:]>]|data:image/|@import|url\((https?:|file:)' "$in"; then
  echo "pictures: $in embeds a bitmap or refers to an outside file" >&2
  exit 1
fi
mkdir -p "$(dirname "$out")"
tmp="$out.tmp.$$"
trap 'rm -f "$tmp"' EXIT
rsvg-convert --format=png --output="$tmp" "$in"
mv -f "$tmp" "$out"
