#!/usr/bin/env bash
# Makes the Debian package from the plain Release build (build/package) with cpack, reads its
# control fields and file list, unpacks it into a temporary root as dpkg would install it, checks
# the desktop entry, the AppStream metainfo, the copyright file and the icons there, and plays a
# scenario script and 30 frames in the offscreen window with the unpacked game: it must find its
# content and font beside itself, away from the build.
#   ./scripts/package_test.sh     (the package: build/package/deb/tigerhunt_VERSION_ARCH.deb)
# Each check is "CONDITION && pass || fail WHY": pass and fail always succeed, so it is an if-else.
# shellcheck disable=SC2015
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/build.sh package >/dev/null
out=build/package/deb
rm -rf "$out"
mkdir -p "$out"
cpack --config build/package/CPackConfig.cmake -B "$out" >"$out/cpack.log" || { cat "$out/cpack.log"; exit 1; }
debs=("$out"/tigerhunt_*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || { echo "FAIL: cpack made no single tigerhunt_*.deb"; ls "$out"; exit 1; }
deb=${debs[0]}
id=io.github.tigerhunt.TigerHunt
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
passes=0
pass() { passes=$((passes + 1)); }

echo "-- $deb"
dpkg-deb --info "$deb"
field() { dpkg-deb --field "$deb" "$1"; }
[ "$(field Package)" = tigerhunt ] && pass || fail "the package is not named tigerhunt"
[ "$(field Section)" = games ] && pass || fail "the package's section is not games"
[ -n "$(field Maintainer)" ] && pass || fail "the package names no maintainer"
# The libraries the game links, as dpkg-shlibdeps found them, and the GL it opens.
depends=$(field Depends | tr ',' '\n')
for dep in libc6 libstdc++6 libsdl2-2.0-0 libepoxy0 libsqlite3-0 libstb0 libgl1 libegl1; do
  grep -q "^ *$dep\b" <<<"$depends" && pass || fail "the package does not depend on $dep"
done
# The version is the project's, and the metainfo's newest release says it too.
version=$(field Version)
project=$(sed -n 's/^project(tigerhunt VERSION \([^ ]*\) .*/\1/p' CMakeLists.txt)
release=$(grep -o '<release version="[^"]*"' "packaging/$id.metainfo.xml" | head -1 | cut -d'"' -f2)
[ "$version" = "$project" ] && pass || fail "the package's version $version is not the project's $project"
[ "$version" = "$release" ] && pass || fail "the metainfo's newest release $release is not the package's $version"
changelog=$(dpkg-parsechangelog -l packaging/changelog -S Version)
[ "$version" = "$changelog" ] && pass || fail "the changelog's newest entry $changelog is not the package's $version"

# Every file lies under /usr and belongs to root.
dpkg-deb --contents "$deb" >"$out/contents.txt"
awk '$2 != "root/root" { print }' "$out/contents.txt" | grep . && fail "files not owned by root/root" || pass
awk '{ print $6 }' "$out/contents.txt" | grep -v '^\./$' | grep -v '^\./usr/' && fail "files outside /usr" || pass
echo "-- $(wc -l <"$out/contents.txt") entries, $(du -k "$deb" | cut -f1) KiB"

root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
dpkg-deb -x "$deb" "$root"
usr=$root/usr

# The desktop entry and the metainfo, each by its own validator (the metainfo the strictest way
# that needs no network), and the metainfo with the tree around it.
desktop=$usr/share/applications/$id.desktop
metainfo=$usr/share/metainfo/$id.metainfo.xml
desktop-file-validate "$desktop" && pass || fail "desktop-file-validate $desktop"
appstreamcli validate --no-net --strict --pedantic "$metainfo" && pass || fail "appstreamcli validate $metainfo"
appstreamcli validate-tree --no-net --strict "$root" && pass || fail "appstreamcli validate-tree"
# What the metainfo and the desktop entry name is in the package: the desktop entry the metainfo
# launches, the binary it provides and the entry runs, the icon the entry shows.
launchable=$(sed -n 's|.*<launchable type="desktop-id">\(.*\)</launchable>.*|\1|p' "$metainfo" || true)
[ -f "$usr/share/applications/$launchable" ] && pass || fail "the metainfo launches '$launchable', not in the package"
binary=$(sed -n 's|.*<binary>\(.*\)</binary>.*|\1|p' "$metainfo" || true)
[ -n "$binary" ] && [ -f "$usr/bin/$binary" ] && [ -x "$usr/bin/$binary" ] && pass || fail "the metainfo provides the binary '$binary', not in the package"
exec_line=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$desktop" || true)
[ -n "$exec_line" ] && [ -f "$usr/bin/$exec_line" ] && [ -x "$usr/bin/$exec_line" ] && pass || fail "the desktop entry runs '$exec_line', not in the package"
icon=$(sed -n 's/^Icon=//p' "$desktop" || true)
[ -f "$usr/share/icons/hicolor/256x256/apps/$icon.png" ] && pass || fail "the desktop entry's icon '$icon' is not in the package"

# The copyright file is machine-readable and its font paragraph covers the font in the package.
copyright=$usr/share/doc/tigerhunt/copyright
zcat "$usr/share/doc/tigerhunt/changelog.gz" | cmp -s - packaging/changelog && pass ||
  fail "the package's changelog.gz is not packaging/changelog"
head -1 "$copyright" | grep -q '^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' && pass ||
  fail "the copyright file is not in Debian's machine-readable format"
fonts=$(awk '/^Files:/ { files = $2 } /^License: bitstream-vera/ { print files }' "$copyright")
[ -n "$fonts" ] && compgen -G "$root/$fonts" >/dev/null && [ -f "$root/${fonts%\*}DejaVuSans.ttf" ] && pass ||
  fail "the copyright file's bitstream-vera paragraph ('$fonts') does not cover the packaged font"
grep -q '^License: LicenseRef-proprietary$' "$copyright" && grep -q '^Files: \*$' "$copyright" && pass ||
  fail "the copyright file does not name the game's own licence"

# The unpacked game: the files it needs, the icons' sizes, a scenario script, the offscreen
# window's screenshot, and that it was the unpacked content and font it read (the last checks
# spoil them, so they come last).
cmake -DPREFIX="$usr" -DSCRIPT="$PWD/tests/scenarios/startup_splash.scn" -DSOURCE="$PWD" -DSHOT="$PWD/$out/shot.png" \
  -P tests/front/installed.cmake && pass || fail "the unpacked game (tests/front/installed.cmake)"
[ -f "$out/shot.png" ] && cp "$usr/share/icons/hicolor/256x256/apps/tigerhunt.png" "$out/icon-256.png"
echo "-- the unpacked game's screenshot: $out/shot.png"
echo "package: $passes passed, $failures failed"
[ $failures -eq 0 ]
