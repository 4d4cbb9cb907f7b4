#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Draws the program's icon at each size of the hicolor theme from its SVG
# sources (rsvg-convert, Debian's librsvg2-bin). The PNGs are kept in the
# tree, so a build needs no SVG renderer; run this after changing an SVG.
# 16 px has a drawing of its own, fitted to the pixel grid.
set -euo pipefail
cd "$(dirname "$0")/../data/icons"
name=org.pellory.Pellory
for size in 16 22 24 32 48 64 128 256; do
  source=hicolor/scalable/apps/$name.svg
  [ "$size" = 16 ] && source=$name-16.svg
  mkdir -p "hicolor/${size}x${size}/apps"
  rsvg-convert -w "$size" -h "$size" "$source" -o "hicolor/${size}x${size}/apps/$name.png"
done
