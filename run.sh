#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds Pellory and starts it on its bundled sample data.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh
scripts/build.sh
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display found: starting Pellory on a virtual screen (xvfb-run)." >&2
  exec xvfb-run -a -s "-screen 0 1280x1024x24" build/Pellory/pellory
fi
exec build/Pellory/pellory
