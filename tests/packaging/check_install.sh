#!/usr/bin/env bash
# Installs the build into a temporary root (DESTDIR) and checks what a user
# gets: the program on the PATH, its desktop entry, icons, AppStream data,
# help and man page, and that the installed program runs and finds its help.
#   check_install.sh BUILD_DIR SOURCE_DIR HELP_PATH_TOOL VERSION
set -euo pipefail

build=$1
source=$2
help_path=$3
version=$4

failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

DESTDIR="$tmp/root" cmake --install "$build" --prefix /usr >"$tmp/install.log" \
    || { cat "$tmp/install.log" >&2; echo "FAIL: cmake --install" >&2; exit 1; }
usr="$tmp/root/usr"
share="$usr/share"
echo "installed:"
(cd "$tmp/root" && find . -type f | sort)

# The program, on the PATH of the prefix.
[ -x "$usr/bin/tallix" ] || fail "bin/tallix is missing or not executable"

# Desktop entry: valid, starts the program by name, names the installed icon.
desktop="$share/applications/tallix.desktop"
if [ -f "$desktop" ]; then
    if command -v desktop-file-validate >/dev/null; then
        # It reports hints on success too: any output is a finding.
        out=$(desktop-file-validate "$desktop" 2>&1) && [ -z "$out" ] \
            || fail "desktop-file-validate: $out"
    else
        echo "desktop-file-validate not found: desktop entry not validated"
    fi
    exec_line=$(sed -n 's/^Exec=//p' "$desktop")
    [ "${exec_line%% *}" = "tallix" ] || fail "the desktop entry starts '$exec_line', not tallix"
    icon=$(sed -n 's/^Icon=//p' "$desktop")
    [ "$icon" = "tallix" ] || fail "the desktop entry names icon '$icon'"
else
    fail "share/applications/tallix.desktop is missing"
fi

# Icons: a PNG of its own size at every size, and the SVG.
for size in 16 22 24 32 48 64 128 256; do
    png="$share/icons/hicolor/${size}x${size}/apps/tallix.png"
    if [ ! -f "$png" ]; then
        fail "icon ${size}x${size} is missing"
        continue
    fi
    signature=$(od -An -tx1 -N8 "$png" | tr -d ' \n')
    [ "$signature" = "89504e470d0a1a0a" ] || fail "icon ${size}x${size} is not a PNG"
    # IHDR: width and height as big-endian 32-bit numbers from byte 16.
    read -r w0 w1 w2 w3 h0 h1 h2 h3 < <(od -An -tu1 -j16 -N8 "$png")
    width=$(((w0 << 24) | (w1 << 16) | (w2 << 8) | w3))
    height=$(((h0 << 24) | (h1 << 16) | (h2 << 8) | h3))
    [ "$width" = "$size" ] && [ "$height" = "$size" ] \
        || fail "icon ${size}x${size} is ${width}x${height}"
done
svg="$share/icons/hicolor/scalable/apps/tallix.svg"
if [ -f "$svg" ]; then
    grep -q '<svg' "$svg" || fail "tallix.svg holds no <svg> element"
    grep -Eq '<(path|ellipse|circle|polyline|line)' "$svg" || fail "tallix.svg draws nothing"
    if command -v xmllint >/dev/null; then
        xmllint --noout "$svg" || fail "tallix.svg is not well-formed XML"
    fi
else
    fail "the scalable icon tallix.svg is missing"
fi

# AppStream: one component, named after its id, valid, launching the
# installed desktop entry, with this version as its release.
shopt -s nullglob
metainfos=("$share"/metainfo/*.metainfo.xml)
shopt -u nullglob
if [ ${#metainfos[@]} -ne 1 ]; then
    fail "expected one metainfo file, found ${#metainfos[@]}"
else
    metainfo=${metainfos[0]}
    id=$(sed -n 's:.*<id>\(.*\)</id>.*:\1:p' "$metainfo")
    [ "$(basename "$metainfo")" = "$id.metainfo.xml" ] \
        || fail "metainfo file $(basename "$metainfo") is not named after its id '$id'"
    launchable=$(sed -n 's:.*<launchable type="desktop-id">\(.*\)</launchable>.*:\1:p' "$metainfo")
    [ -n "$launchable" ] && [ -f "$share/applications/$launchable" ] \
        || fail "metainfo launches '$launchable', which is not installed"
    grep -q "<release version=\"$version\"" "$metainfo" \
        || fail "metainfo has no release $version"
    license=$(sed -n 's:.*<project_license>\(.*\)</project_license>.*:\1:p' "$metainfo")
    [ "$license" = "GPL-3.0-or-later" ] || fail "metainfo names project licence '$license'"
    if command -v appstreamcli >/dev/null; then
        appstreamcli validate --no-net --pedantic "$metainfo" >"$tmp/as.log" 2>&1 \
            || { cat "$tmp/as.log" >&2; fail "appstreamcli validate"; }
        # Metainfo, desktop entry and icon together, as software centres see them.
        appstreamcli validate-tree --no-net "$tmp/root" >"$tmp/astree.log" 2>&1 \
            || { cat "$tmp/astree.log" >&2; fail "appstreamcli validate-tree"; }
    else
        echo "appstreamcli not found: metainfo not validated"
    fi
fi

# Licence: the full GPL 3 in the sources, and the package's copyright file
# in Debian's machine-readable form, naming the same licence.
grep -q '^ *GNU GENERAL PUBLIC LICENSE$' "$source/COPYING" \
    && grep -q '^ *Version 3, 29 June 2007$' "$source/COPYING" \
    && grep -q '^ *END OF TERMS AND CONDITIONS$' "$source/COPYING" \
    || fail "COPYING does not hold the whole GPL version 3"
if [ -f /usr/share/common-licenses/GPL-3 ]; then
    cmp -s "$source/COPYING" /usr/share/common-licenses/GPL-3 \
        || fail "COPYING differs from /usr/share/common-licenses/GPL-3"
fi
copyright="$share/doc/tallix/copyright"
if [ -f "$copyright" ]; then
    head -n1 "$copyright" | grep -q '^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/$' \
        || fail "the copyright file is not in Debian's machine-readable form"
    grep -q '^Files: \*$' "$copyright" || fail "the copyright file has no paragraph for all files"
    [ "$(grep -c '^License: GPL-3+$' "$copyright")" -eq 2 ] \
        || fail "the copyright file does not name and give the licence GPL-3+"
    grep -q 'either version 3 of the License, or' "$copyright" \
        || fail "the copyright file lacks the or-later grant"
    grep -q '/usr/share/common-licenses/GPL-3' "$copyright" \
        || fail "the copyright file does not point at the system's GPL text"
    if command -v python3 >/dev/null && python3 -c 'import debian.copyright' 2>/dev/null; then
        python3 -c 'import sys, debian.copyright; debian.copyright.Copyright(open(sys.argv[1]), strict=True)' \
            "$copyright" || fail "python3-debian does not read the copyright file"
    fi
else
    fail "share/doc/tallix/copyright is missing"
fi

# The package depends on Qt's German catalogue, which the program loads.
if [ -f "$build/CPackConfig.cmake" ]; then
    grep -E '^set\(CPACK_DEBIAN_PACKAGE_DEPENDS ".*qt6-translations-l10n' "$build/CPackConfig.cmake" >/dev/null \
        || fail "the Debian package does not depend on qt6-translations-l10n"
else
    fail "CPackConfig.cmake is missing in $build"
fi
grep -qw 'qt6-translations-l10n' "$source/scripts/deps.sh" \
    || fail "scripts/deps.sh does not install qt6-translations-l10n"

# Help: the German page, the same as in the sources.
help="$share/tallix/help/tallix.html"
cmp -s "$help" "$source/data/help/tallix.html" || fail "share/tallix/help/tallix.html differs or is missing"

# Where the program looks for the help, run from the installed bin folder and
# from the build tree's: the file must be there in both.
for bin in "$usr/bin" "$build/bin"; do
    looked_up=$("$help_path" "$bin")
    [ -f "$looked_up" ] || fail "run from $bin, the program looks for its help at $looked_up, which is not there"
done
[ "$("$help_path" "$usr/bin")" = "$help" ] || fail "the installed program does not look for the installed help"

# No path of the build tree in the installed program (its debug information
# names the compiler's directory: that does not count, nor do the names of
# generated sources a sanitizer build keeps for its reports).
if command -v strip >/dev/null && command -v strings >/dev/null; then
    strip --strip-debug -o "$tmp/tallix.stripped" "$usr/bin/tallix"
    if strings -n 8 "$tmp/tallix.stripped" | grep -F "$(cd "$build" && pwd -P)" |
        grep -qvE '\.(cpp|cc|c|h)$'; then
        fail "the installed program holds the build directory's path"
    fi
else
    echo "strip not found: the program is not checked for build-tree paths"
fi

# The installed program runs (offscreen, no display needed for --help).
help_text=$(QT_QPA_PLATFORM=offscreen "$usr/bin/tallix" --help) || fail "installed tallix --help failed"
grep -q '^Aufruf: tallix' <<<"$help_text" || fail "installed tallix --help printed: $help_text"

# Man page: clean roff, and it documents every option and command --help names.
man_page="$tmp/tallix.1"
if [ -f "$share/man/man1/tallix.1.gz" ] && gzip -dc "$share/man/man1/tallix.1.gz" >"$man_page"; then
    grep -q "^\.TH TALLIX 1 .*$version" "$man_page" || fail "tallix.1 has no title line with version $version"
    if command -v groff >/dev/null; then
        warnings=$(LC_ALL=C.UTF-8 groff -man -ww -z "$man_page" 2>&1) || fail "groff failed: $warnings"
        [ -z "$warnings" ] || fail "groff warns: $warnings"
        text=$(LC_ALL=C.UTF-8 groff -man -Tutf8 -P-cbou "$man_page" 2>/dev/null)
    elif command -v man >/dev/null; then
        text=$(MANWIDTH=200 man -l "$share/man/man1/tallix.1.gz" 2>/dev/null | col -b)
    else
        text=$(cat "$man_page")
        echo "neither groff nor man found: man page not rendered"
    fi
    if command -v man >/dev/null; then
        found=$(man -M "$share/man" -w tallix 2>/dev/null) || true
        [ "$found" = "$share/man/man1/tallix.1.gz" ] || fail "man -w tallix finds '$found'"
    fi
    for option in $(grep -oE -- '--[a-z]+' <<<"$help_text" | sort -u) report export; do
        grep -qE -- "(^|[^a-z-])$option([^a-z]|\$)" <<<"$text" \
            || fail "the man page does not document $option"
    done
else
    fail "share/man/man1/tallix.1.gz is missing or not gzip"
fi

if [ "$failures" -ne 0 ]; then
    echo "$failures check(s) failed" >&2
    exit 1
fi
echo "installed tree checked"
