#!/usr/bin/env bash
# Makes the wallpaper pictures, the fluted-glass video, the prism model and the orb's lens from nothing but Debian's
# imagemagick and ffmpeg and the front end's own npm packages. The outputs are committed; rerun this
# after changing a recipe (./dev assets). Each picture is drawn small and enlarged, which keeps the
# JPEGs modest at the sizes the wallpaper expects.
set -euo pipefail
HERE="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
FRONTEND="$(cd "$HERE/../../desktop/frontend" && pwd)"
PHOTOS="$FRONTEND/src/look/wallpaper/images"
BACKDROP="$FRONTEND/public/backdrop"
GLTF="$FRONTEND/public/gltf"
WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT
mkdir -p "$PHOTOS" "$BACKDROP" "$GLTF"

QUALITY=72
jpeg() { # convert's arguments, the output last
  convert "${@:1:$#-1}" -strip -interlace Plane -sampling-factor 4:2:0 -quality "$QUALITY" "${@: -1}"
}

# A smooth cloud of two colours, the same every run for a given seed.
cloud() { # seed width height from to
  convert -seed "$1" -size "$2x$3" "plasma:$4-$5" -blur 0x3 "$WORK/cloud-$1.png"
  echo "$WORK/cloud-$1.png"
}

# Portrait photographs of the three image presets.
jpeg "$(cloud 11 135 240 '#3a3a42' '#0c0c10')" \
  \( -size 135x240 xc:none -fill '#c4161c' -draw 'ellipse 80,120 34,22 0,360' -blur 0x6 \) -composite \
  -resize '2160x3840!' "$PHOTOS/TP_01_v01.jpg"
jpeg "$(cloud 12 150 200 '#1d6b3c' '#2fc6c2')" \
  \( -size 150x200 gradient:'#0f4a2a'-'#3fd8d0' -alpha set -channel A -evaluate set 45% \) -composite \
  -resize '3000x4000!' "$PHOTOS/TP_01_v02.jpg"
jpeg "$(cloud 13 135 240 '#16b2b8' '#0a5878')" \
  \( -size 135x240 xc:none -fill '#3b3630' -draw 'circle 50,90 58,96' -draw 'circle 92,160 98,166' -blur 0x2 \) -composite \
  -resize '2160x3840!' "$PHOTOS/Auth_v5.jpg"

# Pictures behind the fluted glass.
jpeg "$(cloud 1 256 144 '#5a5a60' '#050506')" -level 10%,90% -resize '2048x1148!' "$BACKDROP/preset-1.jpg"
jpeg \( -size 256x171 xc:black \) \
  \( -size 171x256 gradient:'#ff2020'-'#2040ff' -rotate 90 -modulate 100,180,60 \
     \( -size 256x171 radial-gradient:white-black \) -compose multiply -composite \) \
  -compose screen -composite -blur 0x10 -resize '2048x1365!' "$BACKDROP/preset-2.jpg"
jpeg "$(cloud 3 256 171 '#1f3fbf' '#d8263a')" -virtual-pixel mirror -swirl 320 \
  \( -seed 31 -size 256x171 plasma:white-black -blur 0x2 -threshold 70% -blur 0x3 \) -compose screen -composite \
  -resize '2048x1365!' "$BACKDROP/preset-3.jpg"
jpeg -size 171x256 gradient:'#ff3a1c'-'#ffa04a' -blur 0x6 -resize '1366x2048!' "$BACKDROP/preset-4.jpg"
jpeg "$(cloud 5 205 256 '#3a0f56' '#06303a')" -virtual-pixel mirror -swirl 260 -level 0%,80% -resize '1638x2048!' "$BACKDROP/preset-5.jpg"
jpeg "$(cloud 6 171 256 '#e0562c' '#1d6fa8')" -posterize 6 -blur 0x2 -resize '1365x2048!' "$BACKDROP/preset-6.jpg"
jpeg "$(cloud 7 205 256 '#0b6d6d' '#7fe0d4')" -background "#0b6d6d" -wave 6x40 -crop 205x244+0+12 +repage -resize '1638x2048!' "$BACKDROP/preset-7.jpg"
jpeg -size 171x256 gradient:'#ff1f3c'-'#ff45c8' \
  \( -size 171x256 radial-gradient:white-none \) -composite -blur 0x4 -resize '1366x2048!' "$BACKDROP/preset-8.jpg"
jpeg "$(cloud 9 256 171 '#7a8aa8' '#1a1024')" -background "#1a1024" -wave 8x64 -crop 256x155+0+16 +repage -modulate 100,160 -resize '2048x1365!' "$BACKDROP/preset-9.jpg"
convert -size 107x256 gradient:'#5a1ea8'-'#ff7a1a' -rotate 90 -posterize 10 -resize '2048x857!' \
  -strip -colors 32 PNG8:"$BACKDROP/preset-10.png"

# Dark blue and violet wavy lines drifting sideways: a strip twice as wide as the video, panned over 10 s.
convert -size 480x135 xc: -fx '0.5+0.5*sin(j/h*40 + 2.5*sin(i/w*9))' \
  \( -size 1x256 gradient:'#05061a'-'#5a2bd0' \) -clut -blur 0x0.8 -resize '3840x1080!' "$WORK/lines.png"
ffmpeg -loglevel error -y -loop 1 -framerate 30 -i "$WORK/lines.png" -t 10 \
  -vf "crop=1920:1080:x='(iw-1920)*t/10':y=0,format=yuv420p" \
  -c:v libx264 -preset slow -crf 30 -r 30 -an -movflags +faststart "$BACKDROP/fluted.mp4"
ffmpeg -loglevel error -y -i "$BACKDROP/fluted.mp4" -frames:v 1 -vf scale=640:360 -q:v 5 "$BACKDROP/fluted-poster.jpg"

# The prism model.
(cd "$FRONTEND" && node "$HERE/prism-model.mjs" "$GLTF/prism.glb")

# The orb's lens, at the root of the page's assets where the orb asks for it.
(cd "$FRONTEND" && node "$HERE/lens-model.mjs" "$FRONTEND/public/lens-transformed.glb")
