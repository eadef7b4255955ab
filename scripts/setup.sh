#!/usr/bin/env bash
# Installs what building folioloom needs and is missing, then builds the interface and the host.
# Usage: scripts/setup.sh [--with-tests | --with-package]   (run by run.sh, test.sh and package.sh)
set -euo pipefail
cd "$(dirname "$0")/.."

say() { printf '[folioloom] %s\n' "$*"; }

build_packages=(cmake g++ make pkg-config libgtk-3-dev libwebkit2gtk-4.1-dev libbrotli-dev nlohmann-json3-dev
  fonts-courier-prime fonts-croscore fonts-paratype fonts-anonymous-pro fonts-oldstandard
  hunspell-en-us hunspell-ru)
# scripts/package.sh: dpkg-shlibdeps for the run-time dependencies, and the real window
# under a virtual display for the screenshots, found with xwininfo and taken with import.
package_packages=(dpkg-dev xvfb xauth webkit2gtk-driver x11-utils imagemagick)
# The export tests hand their files to the readers publishers use: epubcheck, qpdf,
# poppler's pdftotext/pdffonts/pdftoppm/pdfinfo, a headless LibreOffice Writer, and pandoc
# for the heading levels of DOCX and EPUB. The package
# tests check the package as Debian and the desktops do (lintian, desktop-file-validate,
# appstreamcli) and read the window's properties (xprop, xwininfo, in x11-utils). The
# typing tests and benchmark send real X key events with xdotool. Two Syncthing instances,
# bound to the loopback address, keep two workspaces in step for the two-computer tests.
test_packages=(libgtest-dev "${package_packages[@]}" xdotool chromium syncthing
  epubcheck poppler-utils qpdf libreoffice-writer-nogui pandoc
  lintian desktop-file-utils appstream)

missing_packages() {
  local p
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || printf '%s\n' "$p"
  done
}

install_packages() {
  local missing
  mapfile -t missing < <(missing_packages "$@")
  command -v node >/dev/null && command -v npm >/dev/null || missing+=(nodejs npm)
  if [ "${#missing[@]}" -eq 0 ]; then return; fi
  say "installing Debian packages: ${missing[*]}"
  local sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
}

install_npm() {
  local want have=""
  want=$(sha256sum package-lock.json | cut -d' ' -f1)
  [ -f node_modules/.folioloom-lock ] && have=$(cat node_modules/.folioloom-lock)
  if [ "$want" != "$have" ]; then
    say "installing npm packages (npm ci)"
    npm ci --no-audit --no-fund --loglevel=error
    printf '%s' "$want" > node_modules/.folioloom-lock
  fi
}

packages=("${build_packages[@]}")
case "${1:-}" in
  --with-tests) packages+=("${test_packages[@]}") ;;
  --with-package) packages+=("${package_packages[@]}") ;;
esac
install_packages "${packages[@]}"
install_npm

say "building the interface (build/web)"
node scripts/build-ui.mjs
say "building the host (build/folioloom)"
mkdir -p build
if ! { cmake -S host -B build/host -DCMAKE_BUILD_TYPE=Release -Wno-dev && cmake --build build/host -j"$(nproc)"; } >build/host-build.log 2>&1; then
  tail -n 40 build/host-build.log >&2
  say "the host did not build (whole log: build/host-build.log)"
  exit 1
fi
