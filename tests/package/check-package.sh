#!/usr/bin/env bash
# Builds the Debian package of a build folder with CPack and checks it: the file list (exactly what
# the package should hold, nothing else), the control fields, lintian (no errors; warnings are
# printed), and the VST3 bundle unpacked from the package loaded through JUCE's hosting.
#
#   tests/package/check-package.sh BUILD_FOLDER UNDULOR_HOST FACTORY_PRESETS_TXT [with-extra-formats]
#
# with-extra-formats: the build makes the LV2 bundle and the standalone application, so the package
# must carry them too (and the LV2 bundle unpacked from it must load).
set -euo pipefail

build="$1"
host="$2"
factory="$3"
formats="${4:-vst3-only}"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

for tool in cpack dpkg-deb dpkg-shlibdeps lintian; do
    command -v "$tool" >/dev/null || fail "$tool is missing (scripts/deps.sh --tests installs it)"
done

echo "== cpack -G DEB"
cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1 || {
    cat "$work/cpack.log"
    fail "cpack could not build the package"
}
debs=("$work"/out/undulor_*_amd64.deb)
[[ ${#debs[@]} -eq 1 && -f "${debs[0]}" ]] || fail "no undulor_<version>_amd64.deb in $(ls "$work/out")"
deb="${debs[0]}"
echo "$(basename "$deb"): $(stat -c %s "$deb") bytes"

echo "== Control fields"
dpkg-deb --field "$deb" | tee "$work/control"
grep -q '^Package: undulor$' "$work/control" || fail "the package is not named undulor"
grep -q '^Architecture: amd64$' "$work/control" || fail "the architecture is not amd64"
grep -q '^Section: sound$' "$work/control" || fail "the section is not sound"
grep -Eq '^Depends: .*libc6' "$work/control" || fail "the dependencies were not computed from the binaries"

echo "== File list"
dpkg-deb --contents "$deb" | tee "$work/contents"
# Owned by root, folders 0755, files 0644 (programs 0755).
awk '$2 != "root/root" { print; bad = 1 } END { exit bad }' "$work/contents" || fail "files not owned by root"
awk '($1 ~ /^d/ && $1 != "drwxr-xr-x") || ($1 ~ /^-/ && $1 != "-rw-r--r--" && $6 !~ /^\.\/usr\/bin\//) { print; bad = 1 } END { exit bad }' \
    "$work/contents" || fail "wrong permissions"

sed -E 's/^([^ ]+ +){5}//; s/ -> .*//' "$work/contents" | sed 's|^\./|/|' | grep -v '/$' | sort >"$work/files"

presets="/usr/share/vst3/presets/Velmor Hesk/Undulor"
{
    echo "/usr/lib/vst3/Undulor.vst3/Contents/x86_64-linux/Undulor.so"
    echo "/usr/share/doc/undulor/changelog.gz"
    echo "/usr/share/doc/undulor/copyright"
    sed -n 's/^\[\(.*\)\]$/\1/p' "$factory" | while read -r name; do echo "$presets/$name.vstpreset"; done
    if [[ "$formats" == "with-extra-formats" ]]; then
        echo "/usr/lib/lv2/Undulor.lv2/libUndulor.so"
        echo "/usr/lib/lv2/Undulor.lv2/manifest.ttl"
        # The factory presets as LV2 presets: "Eighth Auto-Pan" is presets/eighth-auto-pan.ttl.
        sed -n 's/^\[\(.*\)\]$/\1/p' "$factory" | tr 'A-Z' 'a-z' | sed -E 's/[^a-z0-9]+/-/g; s/^-|-$//g' |
            while read -r slug; do echo "/usr/lib/lv2/Undulor.lv2/presets/$slug.ttl"; done
        echo "/usr/bin/undulor"
        echo "/usr/share/applications/undulor.desktop"
        echo "/usr/share/icons/hicolor/scalable/apps/undulor.svg"
    fi
} | sort >"$work/required"

missing="$(comm -23 "$work/required" "$work/files")"
[[ -z "$missing" ]] || fail "missing from the package: $missing"

# Anything else must belong to a format the build makes (LV2, standalone) or to a VST3 bundle.
unexpected="$(comm -13 "$work/required" "$work/files" | grep -Ev '^/usr/lib/vst3/Undulor\.vst3/|^/usr/lib/lv2/Undulor\.lv2/|^/usr/bin/undulor$|^/usr/share/applications/undulor\.desktop$|^/usr/share/icons/hicolor/[^/]+/apps/undulor\.(svg|png)$' || true)"
[[ -z "$unexpected" ]] || fail "unexpected files in the package: $unexpected"
echo "$(wc -l <"$work/files") files, $(grep -c '\.vstpreset$' "$work/files") presets"

echo "== lintian"
lintian --tag-display-limit 0 "$deb" >"$work/lintian" 2>&1 || true
cat "$work/lintian"
if grep -q '^E: ' "$work/lintian"; then
    fail "lintian reports errors"
fi
echo "lintian: $(grep -c '^E: ' "$work/lintian" || true) errors, $(grep -c '^W: ' "$work/lintian" || true) warnings"

echo "== The unpacked bundle through JUCE's hosting"
dpkg-deb -x "$deb" "$work/root"
if readelf -S "$work/root/usr/lib/vst3/Undulor.vst3/Contents/x86_64-linux/Undulor.so" | grep -q '\.symtab'; then
    fail "the library is not stripped"
fi
"$host" info --plugin "$work/root/usr/lib/vst3/Undulor.vst3" | tee "$work/info"
grep -q 'Velmor Hesk' "$work/info" || fail "the unpacked bundle does not describe itself"
"$host" render --plugin "$work/root/usr/lib/vst3/Undulor.vst3" --presets "$work/root$presets" \
    --preset "Seasick" --seconds 0.5 --output "$work/seasick.wav" || fail "the unpacked bundle does not render a preset"

if [[ "$formats" == "with-extra-formats" ]]; then
    "$host" info --plugin "$work/root/usr/lib/lv2/Undulor.lv2" | tee "$work/info-lv2"
    grep -q 'format      LV2' "$work/info-lv2" || fail "the unpacked LV2 bundle does not load"
    if command -v desktop-file-validate >/dev/null; then
        desktop-file-validate "$work/root/usr/share/applications/undulor.desktop" || fail "the desktop entry is not valid"
    fi
fi

echo "The package is well formed: $(basename "$deb")"
