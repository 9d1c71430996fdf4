#!/usr/bin/env bash
# Runs a command with a Secret Service of its own: a D-Bus session bus (dbus-run-session) with
# gnome-keyring's secrets component on it, its login keyring made with an empty password and so
# unlocked, in a home folder of its own. The tests of the credential store reach a real store this
# way without a desktop session and without touching the user's keyring; the daemon ends with the
# bus, and the folder is removed.
#   with-keyring.sh <command> [arguments...]
set -euo pipefail

if [[ -z "${PLOVRIN_KEYRING_HOME:-}" ]]; then
  home="$(mktemp -d "${TMPDIR:-/tmp}/plovrin-keyring.XXXXXX")"
  trap 'rm -rf "$home"' EXIT
  mkdir -m 700 "$home/run"
  set +e
  # dbus-run-session says on stderr that it may not raise its file limit, which is harmless here.
  PLOVRIN_KEYRING_HOME="$home" HOME="$home" XDG_DATA_HOME="$home/data" XDG_CONFIG_HOME="$home/config" \
    XDG_RUNTIME_DIR="$home/run" dbus-run-session -- bash "$0" "$@" 2> >(grep --line-buffered -v 'Failed to set fd limit' >&2)
  status=$?
  set -e
  exit "$status"
fi

# --unlock reads the keyring's password from stdin and makes the login keyring with it, unlocked (an
# empty one makes none: the first entry would then wait for a prompt to create one).
printf 'plovrin-test' | gnome-keyring-daemon --unlock --components=secrets >/dev/null
export PLOVRIN_TEST_SECRET_SERVICE=1
"$@"
