#!/usr/bin/env bash
# Renders the committed PNG icons from their drawings (needs ImageMagick). The small icon has a
# drawing of its own, simplified so that it stays legible at 16 pixels.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")"
/usr/bin/convert -background none -density 768 kalmeno-16.svg -resize 16x16 -depth 8 PNG32:kalmeno-16.png
/usr/bin/convert -background none -density 384 kalmeno.svg -resize 32x32 -depth 8 PNG32:kalmeno-32.png
