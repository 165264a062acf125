#!/usr/bin/env bash
# Installs every Debian package the suite needs to build, run and test.
# Idempotent: when everything is already there it only checks and returns.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools libqt6sql6-sqlite libqt6sql6-psql libqt6opengl6-dev
  libgl-dev
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  libjpeg-dev libsqlite3-dev sqlite3 pxlib-dev
  fonts-liberation poppler-utils
  postgresql postgresql-client libpq-dev
  xvfb xauth libxcb1-dev libxcb-xtest0-dev qt6-qpa-plugins openbox
  qt6-translations-l10n
  dbus-daemon at-spi2-core gir1.2-atspi-2.0 python3-gi
  # the Debian package: its checks, and the window of the installed menu
  dpkg-dev desktop-file-utils appstream lintian x11-utils
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
