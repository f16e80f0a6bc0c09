#!/bin/bash
# Runs a command against a real Secret Service of its own: a private D-Bus session with a gnome-keyring
# whose login keyring lives in a temporary folder (never the user's) and is unlocked with a throwaway
# password. The command sees CORVANTIS_SECRET_SERVICE_TESTS=1.
set -euo pipefail
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export XDG_DATA_HOME="$scratch/data" XDG_RUNTIME_DIR="$scratch/run" XDG_CONFIG_HOME="$scratch/config"
mkdir -p "$XDG_DATA_HOME" "$XDG_CONFIG_HOME" && mkdir -m 700 "$XDG_RUNTIME_DIR"
export CORVANTIS_SECRET_SERVICE_TESTS=1
dbus-run-session -- bash -c '
  printf "keyring-for-tests" | gnome-keyring-daemon --unlock --components=secrets >/dev/null
  exec "$@"' with-keyring "$@"
