#!/usr/bin/env bash
# Makes a toy's silhouette or glow from its picture, so the three always share one outline:
#   derive.sh silhouette|shine <Picture.svg> <out.svg>
# The picture must open with its <svg ...> tag on one line and close with </svg> on a line of its own.
# silhouette: the same shape filled with the outline colour, semi-transparent, same size.
# shine:      a soft warm glow around the shape, larger than the picture by a margin on every side.
set -euo pipefail
kind=$1 in=$2 out=$3
open=$(grep -m1 -o '<svg[^>]*>' "$in") || { echo "derive: $in has no <svg> tag" >&2; exit 1; }
viewbox=$(sed -n 's/.*viewBox="\([^"]*\)".*/\1/p' <<<"$open")
read -r vx vy vw vh <<<"$viewbox"
[ -n "${vh:-}" ] || { echo "derive: $in has no viewBox" >&2; exit 1; }
body=$(awk 'seen && /<\/svg>/ { exit } seen { print } !seen && /<svg[^>]*>/ { seen = 1 }' "$in")
mkdir -p "$(dirname "$out")"
tmp="$out.tmp.$$"
trap 'rm -f "$tmp"' EXIT
case "$kind" in
  silhouette)
    cat >"$tmp" <<SVG
<svg xmlns="http://www.w3.org/2000/svg" width="$vw" height="$vh" viewBox="$vx $vy $vw $vh">
  <!-- Made by tools/pictures/derive.sh from $(basename "$(dirname "$in")")/$(basename "$in"): the toy's outline, dark and semi-transparent. -->
  <defs><filter id="silhouette" x="$vx" y="$vy" width="$vw" height="$vh" filterUnits="userSpaceOnUse">
    <feColorMatrix type="matrix" values="0 0 0 0 0.231  0 0 0 0 0.165  0 0 0 0 0.125  0 0 0 0.7 0"/>
  </filter></defs>
  <g filter="url(#silhouette)">$body</g>
</svg>
SVG
    ;;
  shine)
    m=$(( vw / 5 ))
    x=$(( vx - m )) y=$(( vy - m )) w=$(( vw + 2 * m )) h=$(( vh + 2 * m ))
    cat >"$tmp" <<SVG
<svg xmlns="http://www.w3.org/2000/svg" width="$w" height="$h" viewBox="$x $y $w $h">
  <!-- Made by tools/pictures/derive.sh from $(basename "$(dirname "$in")")/$(basename "$in"): a warm glow larger than the toy. -->
  <defs><filter id="shine" x="$x" y="$y" width="$w" height="$h" filterUnits="userSpaceOnUse">
    <feMorphology in="SourceAlpha" operator="dilate" radius="$(( m * 2 / 5 ))" result="grown"/>
    <feGaussianBlur in="grown" stdDeviation="$(( m / 3 ))" result="soft"/>
    <feFlood flood-color="#FFF1A8" flood-opacity="0.95"/>
    <feComposite in2="soft" operator="in"/>
  </filter></defs>
  <g filter="url(#shine)">$body</g>
</svg>
SVG
    ;;
  *) echo "derive: unknown kind \"$kind\" (silhouette or shine)" >&2; exit 1 ;;
esac
mv -f "$tmp" "$out"
