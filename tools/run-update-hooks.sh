#!/usr/bin/env bash
# Points the update service of a `./dev run` program at the service stand-in: writes, into FOLDER, an
# update hooks file (read through CORVANTIS_UPDATE_HOOKS, by builds with the test hooks only) and the
# recording installer it names, and prints the hooks file's path.
#   tools/run-update-hooks.sh STANDIN_URL KEY_FILE FOLDER
# KEY_FILE holds the public half of the stand-in's update key (the stand-in names it when it starts); empty
# when unknown (a stand-in that was already running), and then the program keeps its own key, which no
# stand-in package verifies against. Either way the update check asks the stand-in alone.
# The recording installer never runs what it is handed: it appends the installer's command line (pkexec,
# the root helper, the package, its signature) as one line to FOLDER/installer.log and ends with status 0,
# as an install that went through.
set -euo pipefail
standin="${1:?the address of the stand-in}"
key_file="${2-}"
folder="${3:?a folder for the files}"
mkdir -p "$folder"

installer="$folder/recording-installer.sh"
cat >"$installer" <<'EOF'
#!/bin/sh
# Records an installer's command line instead of running it (./dev run's update installs).
log="$(dirname "$0")/installer.log"
printf '%s' "$(date -u +%FT%TZ)" >>"$log"
for arg in "$@"; do printf ' %s' "$arg" >>"$log"; done
printf '\n' >>"$log"
EOF
chmod 755 "$installer"

pubkey=""
[[ -n "$key_file" && -r "$key_file" ]] && pubkey="$(tr -d '\n' <"$key_file")"
manifest="$standin/downloads/desktop/latest.json"
hooks="$folder/update-hooks.json"
node -e '
  const [file, manifest, installer, pubkey] = process.argv.slice(1);
  const updater = { endpoints: [`${manifest}?channel=stable`, manifest], installer, ...(pubkey ? { pubkey } : {}) };
  require("fs").writeFileSync(file, JSON.stringify({ updater }, null, 2) + "\n");
' "$hooks" "$manifest" "$installer" "$pubkey"
echo "$hooks"
