#!/usr/bin/env bash
# The Debian package as cpack makes it from the build folder, read back with dpkg-deb: its desktop entry
# is valid (desktop-file-validate), names a program the package installs with the link placeholder, handles
# "corvantis:" links, and its icon is in the package.
#   debian_package_test.sh BUILD_FOLDER
set -euo pipefail
build="${1:?the build folder}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
command -v desktop-file-validate >/dev/null || fail "desktop-file-validate is missing (Debian package desktop-file-utils)"

cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1 || { cat "$work/cpack.log"; fail "cpack made no package"; }
deb="$(find "$work/out" -maxdepth 1 -name 'corvantis_*.deb' | head -n 1)"
[[ -n "$deb" ]] || fail "no corvantis_*.deb in $work/out"
mkdir "$work/root"
dpkg-deb --fsys-tarfile "$deb" | tar -x -C "$work/root" ./usr/share ./usr/bin ./opt/corvantis/corvantis-desktop

entry="$work/root/usr/share/applications/corvantis.desktop"
[[ -f "$entry" ]] || fail "the package has no usr/share/applications/corvantis.desktop: $(dpkg-deb -c "$deb" | grep -c . ) files"
desktop-file-validate "$entry" || fail "desktop-file-validate refuses the entry"

value() { sed -n "s/^$1=//p" "$entry" | head -n 1; }
[[ -n "$(value Name)" ]] || fail "the entry has no Name"
[[ "$(value MimeType)" == *"x-scheme-handler/corvantis;"* ]] || fail "the entry does not handle corvantis: links: MimeType=$(value MimeType)"
read -r program placeholder rest <<<"$(value Exec)"
[[ "$placeholder" == "%u" && -z "$rest" ]] || fail "Exec must pass one link as the only argument (%u): Exec=$(value Exec)"
[[ "$program" == /* ]] || fail "Exec names no absolute program: $program"
installed="$work/root$program"
[[ -L "$installed" ]] && installed="$work/root$(readlink "$installed")"
[[ -f "$installed" && -x "$installed" ]] || fail "Exec's program $program is not in the package"
icon="$(value Icon)"
compgen -G "$work/root/usr/share/icons/hicolor/*/apps/$icon.png" >/dev/null || fail "the icon $icon is not in the package"
echo "the package's desktop entry is valid and handles corvantis: links with $program %u"
