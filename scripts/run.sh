#!/usr/bin/env bash
# Builds folioloom (installing what is missing) and opens its window.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  cat >&2 <<'TXT'
[folioloom] built, but there is no display to open the window on.
[folioloom] Without a display, run it under a virtual one:   xvfb-run -a build/folioloom
[folioloom] or open it in Chromium:   npm run serve   then visit http://127.0.0.1:4173/
TXT
  exit 1
fi
printf '[folioloom] opening the window\n'
exec build/folioloom
