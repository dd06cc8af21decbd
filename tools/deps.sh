#!/usr/bin/env bash
# Installs the Debian packages Kuravio needs to build, test and run, when they are missing.
set -euo pipefail
PKGS=(g++ cmake ninja-build pkg-config
      qt6-base-dev qt6-translations-l10n
      libsodium-dev libzip-dev zlib1g-dev libsecret-1-dev libssl-dev
      libgtest-dev libgmock-dev
      libxml2-utils libreoffice-writer-nogui poppler-utils python3-icalendar
      ocrmypdf tesseract-ocr-deu sane-utils libsqlite3-dev
      xvfb xauth dpkg-dev file
      clang libclang-rt-14-dev
      gnome-keyring dbus dbus-daemon
      postgresql libpq-dev)
missing=()
for p in "${PKGS[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
echo "Installiere fehlende Pakete: ${missing[*]}"
SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -q
$SUDO apt-get install -y -q "${missing[@]}"
