#!/usr/bin/env bash
# Regenerates the sample camera frames A.png ... H.png (320 x 240, 8-bit BGR
# without alpha): sky above the horizon, a textured ground with lane markings,
# a few objects and the slot letter, different for every slot. Needs
# ImageMagick. The PNGs are committed; run this only to change them.
set -euo pipefail
cd "$(dirname "$0")"

slots=(A B C D E F G H)
skies=("#8fb8de" "#a7c4e0" "#9ab0c8" "#b5cfe6" "#87a9cf" "#c3d4e4" "#9fbfdc" "#aec6d8")
grounds=("#6f7a5a" "#7d7566" "#667060" "#80735c" "#727a6c" "#6a6f62" "#7b806a" "#76705e")

for i in "${!slots[@]}"; do
  slot=${slots[$i]}
  seed=$((1000 + i * 17))
  shift_x=$((i * 23 % 90))
  convert -size 320x240 -seed "$seed" plasma:"${grounds[$i]}"-"${grounds[$i]}" -blur 0x1.2 -modulate 100,30 \
    \( -size 320x118 gradient:"${skies[$i]}"-"#e8eef4" \) -geometry +0+0 -composite \
    -fill "#3b3b3b" -draw "polygon 120,118 200,118 300,240 20,240" \
    -stroke "#f2f2e8" -strokewidth 3 -draw "line 160,122 160,240" \
    -stroke "#e8d24a" -strokewidth 2 -draw "line 126,124 42,240" -draw "line 194,124 278,240" \
    -stroke none -fill "#a23b2a" -draw "rectangle $((20 + shift_x)),150 $((70 + shift_x)),190" \
    -fill "#2f5f8f" -draw "circle $((250 - shift_x)),170 $((268 - shift_x)),170" \
    -fill "#d9d9d0" -draw "rectangle 0,205 319,212" \
    -fill "#1e1e1e" -pointsize 40 -draw "text 8,42 '$slot'" \
    -alpha off -depth 8 -define png:color-type=2 -strip "$slot.png"
done
echo "wrote ${slots[*]/%/.png}"
