#!/bin/sh
# Runs the keyring test program ($1) in a private D-Bus session with a GNOME Keyring
# daemon of its own, unlocked by a test password: no desktop needed, works as root,
# and the user's own keyring is never touched.
set -eu
test_programm="$1"
for werkzeug in dbus-run-session gnome-keyring-daemon; do
  command -v "$werkzeug" >/dev/null 2>&1 || { echo "$werkzeug fehlt: bitte tools/deps.sh ausführen." >&2; exit 1; }
done
ordner=$(mktemp -d "${TMPDIR:-/tmp}/kuravio-schluesselbund-XXXXXX")
trap 'rm -rf "$ordner"' EXIT INT TERM
mkdir -p "$ordner/home" "$ordner/data" "$ordner/config" "$ordner/cache" "$ordner/run"
chmod 700 "$ordner/run"
export HOME="$ordner/home" XDG_DATA_HOME="$ordner/data" XDG_CONFIG_HOME="$ordner/config" \
       XDG_CACHE_HOME="$ordner/cache" XDG_RUNTIME_DIR="$ordner/run" KURAVIO_SCHLUESSELBUND_TEST=1
unset DBUS_SESSION_BUS_ADDRESS GNOME_KEYRING_CONTROL SSH_AUTH_SOCK || true
dbus-run-session -- sh -c '
  printf "%s" "kuravio-test-passwort" | gnome-keyring-daemon --unlock --components=secrets >/dev/null
  exec "$0" --gtest_brief=1' "$test_programm"
