#!/usr/bin/env bash
# Builds the Debian package build/folioloom_<version>_amd64.deb: the program, its menu entry,
# icons, software-centre metadata with screenshots of the real window, manual and copyright.
# Usage: scripts/package.sh [--no-build]
#   --no-build  package what build/ holds now (the test command has just built it)
set -euo pipefail
cd "$(dirname "$0")/.."

say() { printf '[package] %s\n' "$*"; }

if [ "${1:-}" = "--no-build" ]; then
  [ -x build/folioloom ] && [ -f build/host/CPackConfig.cmake ] || {
    say "build/folioloom is not built: run scripts/package.sh without --no-build"
    exit 1
  }
else
  bash scripts/setup.sh --with-package
fi

version=$(node -p 'require("./package.json").version')
# One date for the release record, the changelog and the files' times: the last commit's.
export SOURCE_DATE_EPOCH="${SOURCE_DATE_EPOCH:-$(git log -1 --format=%ct 2>/dev/null || date +%s)}"
release_date=$(date -u -d "@$SOURCE_DATE_EPOCH" +%F)
made=build/package/files
rm -rf build/package
mkdir -p "$made"

say "screenshots of the window (library, book, typewriter)"
# A display of its own, so that nothing else on screen gets into the pictures.
xvfb-run -a -s '-screen 0 1600x1000x24' node scripts/bench/run.mjs scripts/package/screenshots.ts "$made/screenshots"

say "metadata, manual, changelog and copyright"
sed -e "s/@VERSION@/$version/" -e "s/@DATE@/$release_date/" packaging/app.folioloom.metainfo.xml.in \
  > "$made/app.folioloom.metainfo.xml"
sed -e "s/^\.TH FOLIOLOOM 1 \"\" \"folioloom\"/.TH FOLIOLOOM 1 \"$release_date\" \"folioloom $version\"/" packaging/folioloom.1 | gzip -9n > "$made/folioloom.1.gz"
maintainer=$(sed -n 's/^FOLIOLOOM_MAINTAINER:STRING=//p' build/host/CMakeCache.txt)
{
  printf 'folioloom (%s) unstable; urgency=medium\n\n' "$version"
  printf '  * Release %s.\n\n' "$version"
  printf ' -- %s  %s\n' "$maintainer" "$(date -u -R -d "@$SOURCE_DATE_EPOCH")"
} | gzip -9n > "$made/changelog.gz"
node scripts/package/copyright.mjs build/web > "$made/copyright"

say "Debian package (CPack from build/host)"
(cd build/host && cpack -G DEB >../package/cpack.log 2>&1) || {
  tail -n 30 build/package/cpack.log >&2
  say "cpack failed (whole log: build/package/cpack.log)"
  exit 1
}
deb="build/folioloom_${version}_$(dpkg --print-architecture).deb"
mv build/package/cpack/folioloom_*.deb "$deb"
say "wrote $deb"
