#!/bin/sh
# Remakes the logo SVGs and the raster images derived from them (app icons, touch
# icon, favicon.ico, social card, the desktop icon theme's sizes). The results are committed; run this after
# changing scripts/assets/images.mjs. Needs rsvg-convert (Debian: librsvg2-bin) and
# ImageMagick's convert (Debian: imagemagick) for the multi-size ICO.
set -eu

root=$(cd "$(dirname "$0")/../.." && pwd)
site="$root/assets/site"

need() {
  command -v "$1" >/dev/null 2>&1 || { echo "render-images: $1 is missing; install the Debian package $2" >&2; exit 1; }
}
need node nodejs
need rsvg-convert librsvg2-bin
need convert imagemagick

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT INT TERM

node "$root/scripts/assets/images.mjs" "$work"

rsvg-convert -w 192 -h 192 "$work/icon.svg" -o "$site/icon-192.png"
rsvg-convert -w 512 -h 512 "$work/icon.svg" -o "$site/icon-512.png"
# Touch icons get their corners rounded by the system: give it a full square, no transparency.
rsvg-convert -w 180 -h 180 --background-color '#2a241c' "$work/icon-square.svg" -o "$site/apple-touch-icon.png"
rsvg-convert -w 1200 -h 630 --background-color '#2a241c' "$work/og-image.svg" -o "$site/og-image.png"

for size in 16 32 48; do
  rsvg-convert -w "$size" -h "$size" "$work/icon.svg" -o "$work/favicon-$size.png"
done
convert "$work/favicon-16.png" "$work/favicon-32.png" "$work/favicon-48.png" "$site/favicon.ico"

# The sizes desktops ask the icon theme for; the window carries the same files (host/app).
hicolor="$root/assets/icons/hicolor"
for size in 16 22 24 32 48 64 128 256 512; do
  mkdir -p "$hicolor/${size}x${size}/apps"
  rsvg-convert -w "$size" -h "$size" "$hicolor/scalable/apps/app.folioloom.svg" -o "$hicolor/${size}x${size}/apps/app.folioloom.png"
done

echo "render-images: wrote $(cd "$root" && ls assets/images/*.svg assets/site/favicon.svg assets/site/*.png assets/site/favicon.ico assets/icons/hicolor/*/apps/* | tr '\n' ' ')"
