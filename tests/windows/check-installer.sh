#!/usr/bin/env bash
# Installs the Windows installer silently (/S) into a fresh Wine prefix and uninstalls it again:
# every file of the zip file's package must appear where the installer puts it, with the same bytes,
# with the Start menu shortcut and the uninstaller's registry entry; after the uninstaller has run,
# the prefix's files and that registry key must be as they were before the installation.
#
#   tests/windows/check-installer.sh INSTALLER.exe PACKAGE.zip PRODUCT VENDOR
set -euo pipefail
installer="$(realpath "${1:?installer}")"
zipfile="$(realpath "${2:?zip file}")"
product="${3:?product name}"
vendor="${4:?vendor}"

work="$(mktemp -d)"
xvfb_pid=""
cleanup() {
    WINEPREFIX="$work/wine" wineserver -k >/dev/null 2>&1 || true
    [[ -z "$xvfb_pid" ]] || kill "$xvfb_pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

# The prefix's user folders must not be links into a real home (Wine links Documents to it). No
# desktop menu entries are written for the shortcut.
export HOME="$work/home" WINEPREFIX="$work/wine" WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
mkdir -p "$HOME"
# One virtual screen for the whole check: the uninstaller runs on as a copy of itself after the
# program started has exited.
if [[ -z "${DISPLAY:-}" ]]; then
    for number in $(seq 90 140); do
        [[ -e "/tmp/.X11-unix/X$number" || -e "/tmp/.X$number-lock" ]] || break
    done
    Xvfb ":$number" -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
    xvfb_pid=$!
    export DISPLAY=":$number"
    sleep 1
fi
run_wine() {
    wine "$@"
    wineserver --wait
}

failures=0
fail() {
    echo "FAILED: $*"
    failures=$((failures + 1))
}

unzip -q "$zipfile" -d "$work/zip"
package="$(find "$work/zip" -mindepth 1 -maxdepth 1 -type d)"

wineboot --init >/dev/null 2>&1
wineserver --wait
drive="$WINEPREFIX/drive_c"
user_dir="$(find "$drive/users" -mindepth 1 -maxdepth 1 -type d ! -name Public | head -n 1)"
# Wine's own scratch files come and go: they are no part of what the installer leaves.
# Wine links the user's Documents to the home folder: both are listed.
list_files() {
    (cd "$drive" && find . ! -path './windows/*' ! -path './users/*/AppData/Local/Temp*' ! -path './users/*/Temp*' | sort)
    (cd "$HOME" && find . ! -path './.cache*' | sed 's|^\.|~|' | sort)
}
list_files >"$work/before"

echo "== Installing: wine $(basename "$installer") /S"
run_wine "$installer" /S
list_files >"$work/installed"

vst3="$drive/Program Files/Common Files/VST3/$product.vst3"
presets="$user_dir/Documents/VST3 Presets/$vendor/$product"
program="$drive/Program Files/$product"
shortcut="$drive/ProgramData/Microsoft/Windows/Start Menu/Programs/$product.lnk"

compare_tree() {
    local from="$1" to="$2" what="$3"
    local count=0
    while IFS= read -r -d '' file; do
        relative="${file#"$from"/}"
        if [[ ! -f "$to/$relative" ]]; then
            fail "$what: $relative is missing"
        elif ! cmp -s "$file" "$to/$relative"; then
            fail "$what: $relative differs from the zip file's"
        fi
        count=$((count + 1))
    done < <(find "$from" -type f -print0)
    echo "   $what: $count files as in the zip file"
}
compare_tree "$package/$product.vst3" "$vst3" "Common Files\\VST3\\$product.vst3"
compare_tree "$package/Presets" "$presets" "Documents\\VST3 Presets\\$vendor\\$product"
[[ "$(find "$presets" -name '*.vstpreset' | wc -l)" == "$(find "$package/Presets" -name '*.vstpreset' | wc -l)" ]] ||
    fail "the presets folder holds other files than the zip file's presets"
cmp -s "$package/$product.exe" "$program/$product.exe" || fail "Program Files\\$product\\$product.exe is missing or differs"
[[ -f "$program/Uninstall.exe" ]] || fail "no uninstaller in Program Files\\$product"
[[ -f "$shortcut" ]] || fail "no Start menu shortcut $shortcut"
uninstall_key="HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\$product"
wine reg query "$uninstall_key" /reg:64 2>/dev/null | grep -q "DisplayName" || fail "no uninstall entry $uninstall_key"

echo "   installed: $(comm -13 "$work/before" "$work/installed" | wc -l) new files and folders"
comm -13 "$work/before" "$work/installed" | sed 's/^/     /'

echo "== Uninstalling: wine \"Program Files\\$product\\Uninstall.exe\" /S"
run_wine "$program/Uninstall.exe" /S
list_files >"$work/after"
if ! diff -u "$work/before" "$work/after" >"$work/left"; then
    fail "the uninstaller left the prefix different from before the installation:"
    sed 's/^/     /' "$work/left"
fi
if wine reg query "$uninstall_key" /reg:64 >/dev/null 2>&1; then
    fail "the uninstall entry $uninstall_key is still there"
fi

if ((failures > 0)); then
    echo "$failures failures"
    exit 1
fi
echo "The installer put every file in its place and the uninstaller took them all away again."
