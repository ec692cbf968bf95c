#!/bin/sh
# Installs the Debian packages the build and the tests need, only those that are missing,
# so that a second run costs nothing.
set -e
PACKAGES="qt6-base-dev qt6-websockets-dev libqscintilla2-qt6-dev libgl-dev cmake ninja-build g++ libgtest-dev libxml2-dev ca-certificates poppler-utils unrtf libqt6svg6 breeze-icon-theme"
missing=""
for p in $PACKAGES; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing="$missing $p"
  fi
done
# The Chrome DevTools Protocol tests debug real Node.js scripts (any node on the path will do)
# and real pages in a headless Chromium.
command -v node >/dev/null 2>&1 || missing="$missing nodejs"
# Chromium without its recommended packages: the browser itself is all the tests and the
# debugger use.
browser=""
dpkg-query -W -f='${Status}' chromium 2>/dev/null | grep -q "install ok installed" || browser="chromium"
[ -z "$missing" ] && [ -z "$browser" ] && exit 0
echo "Installing:$missing $browser"
if [ "$(id -u)" -eq 0 ]; then SUDO=""; else SUDO="sudo"; fi
$SUDO apt-get update -qq
[ -z "$missing" ] || DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq $missing
[ -z "$browser" ] || DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends $browser
