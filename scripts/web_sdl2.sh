#!/usr/bin/env bash
# Build a static SDL2 for the WebAssembly (emscripten) build of tigerhunt.
#
# The source is Debian's own `libsdl2` source package (the version matching
# the installed libsdl2-dev when the archive still has it), fetched with
# `apt-get source` through a private apt configuration that only adds
# deb-src entries for the Debian suites already configured on this machine.
# Nothing under /etc/apt is changed.
#
# Result (built once, cached outside the repository):
#   ~/.cache/tigerhunt-web/sdl2/include/SDL2/*.h
#   ~/.cache/tigerhunt-web/sdl2/lib/libSDL2.a  (+ libSDL2main.a)
#   ~/.cache/tigerhunt-web/sdl2/lib/cmake/SDL2/SDL2Config.cmake
#   ~/.cache/tigerhunt-web/sdl2/bin/sdl2-config
#
# Usage: scripts/web_sdl2.sh [--force]
#   --force   wipe the previous build and install, then rebuild
#
# Environment:
#   TIGERHUNT_WEB_CACHE  base cache directory (default ~/.cache/tigerhunt-web)
#   JOBS                 parallel compile jobs (default 6, capped at 6)
set -euo pipefail

FORCE=0
for arg in "$@"; do
    case "$arg" in
        --force) FORCE=1 ;;
        -h|--help) sed -n '2,21p' "$0"; exit 0 ;;
        *) echo "web_sdl2.sh: unknown argument: $arg" >&2; exit 2 ;;
    esac
done

BASE="${TIGERHUNT_WEB_CACHE:-$HOME/.cache/tigerhunt-web}"
SRC_ROOT="$BASE/src"
APT_DIR="$BASE/apt"
BUILD_DIR="$BASE/build/sdl2"
PREFIX="$BASE/sdl2"
STAMP="$PREFIX/.tigerhunt-sdl2.stamp"
SDL_EM_CACHE="$BASE/em-cache-sdl"

JOBS="${JOBS:-6}"
if ! [[ "$JOBS" =~ ^[0-9]+$ ]] || (( JOBS < 1 )); then JOBS=6; fi
if (( JOBS > 6 )); then JOBS=6; fi

log() { printf '[web_sdl2] %s\n' "$*" >&2; }
die() { printf '[web_sdl2] error: %s\n' "$*" >&2; exit 1; }

# The game is built with -pthread (its analytics check runs on a thread), and wasm-ld links no
# object without the atomics feature into shared memory: SDL is compiled with -pthread as well,
# though it starts no threads of its own. A cached build of another flavour is rebuilt.
FLAVOUR="pthread"
if [[ $FORCE -eq 0 && -f "$STAMP" && -f "$PREFIX/lib/libSDL2.a" && -f "$PREFIX/include/SDL2/SDL.h" ]] \
   && grep -q " $FLAVOUR\$" "$STAMP"; then
    log "already built: $PREFIX/lib/libSDL2.a ($(cat "$STAMP")); use --force to rebuild"
    exit 0
fi

# ---------------------------------------------------------------------------
# Tools
# ---------------------------------------------------------------------------
need_pkgs=()
command -v emcc >/dev/null 2>&1 || need_pkgs+=(emscripten)
command -v cmake >/dev/null 2>&1 || need_pkgs+=(cmake)
command -v ninja >/dev/null 2>&1 || need_pkgs+=(ninja-build)
command -v dpkg-source >/dev/null 2>&1 || need_pkgs+=(dpkg-dev)
if [[ ${#need_pkgs[@]} -gt 0 ]]; then
    log "installing Debian packages: ${need_pkgs[*]}"
    [[ $(id -u) -eq 0 ]] || die "need root to apt-get install ${need_pkgs[*]}"
    apt-get update -qq
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${need_pkgs[@]}"
fi

# emcc on Debian: its JS tools need node modules from /usr/share/nodejs, and
# its config (/usr/share/emscripten/.emscripten) sets FROZEN_CACHE, so the
# cache must already hold the prebuilt system libraries. Use a private cache
# seeded from Debian's prebuilt one (hard links when possible: nothing in a
# frozen cache is ever rewritten).
export NODE_PATH="${NODE_PATH:-/usr/share/nodejs}"
unset EM_FROZEN_CACHE
DEB_EM_CACHE=/usr/share/emscripten/cache
if [[ ! -f "$SDL_EM_CACHE/sysroot_install.stamp" ]]; then
    [[ -f "$DEB_EM_CACHE/sysroot_install.stamp" ]] || die "Debian emscripten cache not found at $DEB_EM_CACHE"
    log "seeding emscripten cache $SDL_EM_CACHE from $DEB_EM_CACHE"
    rm -rf "$SDL_EM_CACHE.tmp"
    mkdir -p "$SDL_EM_CACHE.tmp"
    if ! cp -al "$DEB_EM_CACHE/." "$SDL_EM_CACHE.tmp/" 2>/dev/null; then
        rm -rf "$SDL_EM_CACHE.tmp"; mkdir -p "$SDL_EM_CACHE.tmp"
        cp -a "$DEB_EM_CACHE/." "$SDL_EM_CACHE.tmp/"
    fi
    # The lock file is written to; give it its own inode.
    rm -f "$SDL_EM_CACHE.tmp/cache.lock"
    : > "$SDL_EM_CACHE.tmp/cache.lock"
    rm -rf "$SDL_EM_CACHE"
    mv "$SDL_EM_CACHE.tmp" "$SDL_EM_CACHE"
fi
export EM_CACHE="$SDL_EM_CACHE"

# ---------------------------------------------------------------------------
# Source: Debian's libsdl2 source package
# ---------------------------------------------------------------------------
WANT_VER="$(dpkg-query -W -f='${Version}' libsdl2-dev 2>/dev/null || true)"
[[ -n "$WANT_VER" ]] || WANT_VER="2.26.5+dfsg-1"

# Private apt configuration: deb-src twins of the Debian entries configured
# on this machine (one-line sources.list and deb822 .sources files).
mkdir -p "$APT_DIR/lists/partial" "$APT_DIR/sources.list.d"
: > "$APT_DIR/sources.list"
rm -f "$APT_DIR/sources.list.d/"*
shopt -s nullglob
for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [[ -f "$f" ]] || continue
    # keep only Debian archives; turn "deb" lines into "deb-src" lines
    grep -E '^[[:space:]]*deb[[:space:]]' "$f" \
        | grep -E 'debian' \
        | sed -E 's/^[[:space:]]*deb[[:space:]]/deb-src /' >> "$APT_DIR/sources.list" || true
done
for f in /etc/apt/sources.list.d/*.sources; do
    grep -qE '^URIs:.*debian' "$f" || continue
    sed -E 's/^Types:.*/Types: deb-src/' "$f" > "$APT_DIR/sources.list.d/$(basename "$f" .sources)-src.sources"
done
shopt -u nullglob
if [[ ! -s "$APT_DIR/sources.list" ]] && [[ -z "$(ls -A "$APT_DIR/sources.list.d")" ]]; then
    die "no Debian apt source configured under /etc/apt; cannot fetch the libsdl2 source package"
fi

APT_OPTS=(
    -o "Dir::Etc::SourceList=$APT_DIR/sources.list"
    -o "Dir::Etc::SourceParts=$APT_DIR/sources.list.d"
    -o "Dir::State::Lists=$APT_DIR/lists"
    -o "Dir::Cache::pkgcache="
    -o "Dir::Cache::srcpkgcache="
    -o "APT::Sandbox::User=root"
)

mkdir -p "$SRC_ROOT"
src_dir=""
for d in "$SRC_ROOT"/libsdl2-*/; do
    [[ -f "$d/CMakeLists.txt" && -f "$d/debian/changelog" ]] || continue
    ver="$(dpkg-parsechangelog -l "$d/debian/changelog" -S Version 2>/dev/null || true)"
    if [[ "$ver" == "$WANT_VER" ]]; then src_dir="${d%/}"; break; fi
done

if [[ -z "$src_dir" ]]; then
    log "fetching Debian source package libsdl2 (want $WANT_VER)"
    apt-get "${APT_OPTS[@]}" -qq update
    (
        cd "$SRC_ROOT"
        if ! apt-get "${APT_OPTS[@]}" source "libsdl2=$WANT_VER"; then
            log "libsdl2 $WANT_VER not in the archive any more; taking the suite's current libsdl2 source"
            apt-get "${APT_OPTS[@]}" source libsdl2
        fi
    )
    for d in "$SRC_ROOT"/libsdl2-*/; do
        [[ -f "$d/CMakeLists.txt" ]] && src_dir="${d%/}"
    done
    [[ -n "$src_dir" ]] || die "apt-get source libsdl2 did not produce a source tree in $SRC_ROOT"
fi
SRC_VER="$(dpkg-parsechangelog -l "$src_dir/debian/changelog" -S Version 2>/dev/null || echo unknown)"
log "source: $src_dir ($SRC_VER)"

# Debian's no-libdir.patch makes sdl2-config look for libSDL2.a in
# /usr/lib/<multiarch>, which is right for the distribution package but not
# for a private prefix: take it back out of the tree we build.
if grep -q 'DEB_HOST_MULTIARCH' "$src_dir/sdl2-config.in" 2>/dev/null \
   && [[ -f "$src_dir/debian/patches/no-libdir.patch" ]]; then
    log "reverting debian/patches/no-libdir.patch (sdl2-config for a private prefix)"
    patch -d "$src_dir" -R -p1 -s < "$src_dir/debian/patches/no-libdir.patch"
fi

# ---------------------------------------------------------------------------
# Configure, build, install
# ---------------------------------------------------------------------------
if [[ $FORCE -eq 1 ]]; then
    log "--force: removing $BUILD_DIR and $PREFIX"
fi
rm -rf "$BUILD_DIR" "$PREFIX"
mkdir -p "$BUILD_DIR"

cmake_args=(
    -S "$src_dir" -B "$BUILD_DIR" -G Ninja
    -DCMAKE_BUILD_TYPE=Release
    -DCMAKE_C_FLAGS=-pthread
    -DCMAKE_INSTALL_PREFIX="$PREFIX"
    -DCMAKE_INSTALL_LIBDIR=lib
    -DSDL_SHARED=OFF
    -DSDL_STATIC=ON
    -DSDL_STATIC_PIC=OFF
    -DSDL_TEST=OFF
    -DSDL_TESTS=OFF
    -DSDL_INSTALL_TESTS=OFF
    -DSDL_THREADS=OFF
    -DSDL_PTHREADS=OFF
    -DSDL_ATOMIC=OFF
    -DSDL_LOADSO=OFF
    -DSDL_CPUINFO=OFF
    -DSDL_VIDEO=ON
    -DSDL_OPENGLES=ON
    -DSDL_OPENGL=OFF
    -DSDL_RENDER=ON
    -DSDL_EVENTS=ON
    -DSDL_AUDIO=ON
    -DSDL_TIMERS=ON
    -DSDL_JOYSTICK=ON
    -DSDL_HIDAPI=OFF
    -DSDL_HAPTIC=OFF
    -DSDL_DISKAUDIO=OFF
    -DSDL_DUMMYAUDIO=ON
    -DSDL_DUMMYVIDEO=ON
    -DSDL_OFFSCREEN=OFF
    -DSDL_CCACHE=OFF
    -DSDL_WERROR=OFF
)

log "configuring (emcmake cmake) in $BUILD_DIR"
emcmake cmake "${cmake_args[@]}" > "$BUILD_DIR/configure.log" 2>&1 || {
    tail -n 40 "$BUILD_DIR/configure.log" >&2; die "configure failed (log: $BUILD_DIR/configure.log)"; }

# The configuration summary must show the emscripten backends.
cfg_h="$BUILD_DIR/include-config-release/SDL_config.h"
[[ -f "$cfg_h" ]] || cfg_h="$(find "$BUILD_DIR" -name SDL_config.h -path '*include-config*' | head -n 1)"
[[ -n "$cfg_h" && -f "$cfg_h" ]] || die "generated SDL_config.h not found under $BUILD_DIR"
for def in SDL_VIDEO_DRIVER_EMSCRIPTEN SDL_AUDIO_DRIVER_EMSCRIPTEN SDL_VIDEO_OPENGL_ES2 SDL_THREADS_DISABLED; do
    grep -qE "^#define $def 1" "$cfg_h" || die "$def is not enabled in $cfg_h"
done

log "building with $JOBS jobs"
cmake --build "$BUILD_DIR" -j "$JOBS" > "$BUILD_DIR/build.log" 2>&1 || {
    tail -n 40 "$BUILD_DIR/build.log" >&2; die "build failed (log: $BUILD_DIR/build.log)"; }
cmake --install "$BUILD_DIR" > "$BUILD_DIR/install.log" 2>&1 || {
    tail -n 40 "$BUILD_DIR/install.log" >&2; die "install failed (log: $BUILD_DIR/install.log)"; }

[[ -f "$PREFIX/lib/libSDL2.a" ]] || die "install did not produce $PREFIX/lib/libSDL2.a"
[[ -f "$PREFIX/include/SDL2/SDL.h" ]] || die "install did not produce $PREFIX/include/SDL2/SDL.h"

# SDL2's emscripten audio backend calls the JS helpers autoResumeAudioContext
# and dynCall from EM_ASM blocks, which the linker cannot see; emscripten's
# own SDL2 port adds them to DEFAULT_LIBRARY_FUNCS_TO_INCLUDE, and an SDL2
# built outside the port must ask for them at link time. -sUSE_SDL=0 keeps
# emscripten's JS SDL 1 library out, so only this libSDL2.a provides SDL_*.
# Without the helpers, SDL_OpenAudioDevice throws
# "ReferenceError: autoResumeAudioContext is not defined" in the browser.
LINK_FLAGS=(-sUSE_SDL=0 '-sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=$autoResumeAudioContext,$dynCall')
# The flags are kept in an emcc response file: passed as "@file" they need no
# quoting, whereas CMake's Ninja generator mangles a '$' inside a link option.
RSP="$PREFIX/share/tigerhunt/sdl2-link.rsp"
mkdir -p "$(dirname "$RSP")"
printf '%s\n' "${LINK_FLAGS[@]}" > "$RSP"
cat >> "$PREFIX/lib/cmake/SDL2/SDL2Config.cmake" <<'EOF'

# Added by tigerhunt scripts/web_sdl2.sh: link options an SDL2 built outside
# emscripten's port needs (JS helpers used by the emscripten audio backend),
# read by emcc from a response file.
if(EMSCRIPTEN AND TARGET SDL2::SDL2-static)
  get_filename_component(_tigerhunt_sdl2_rsp
    "${CMAKE_CURRENT_LIST_DIR}/../../../share/tigerhunt/sdl2-link.rsp" ABSOLUTE)
  set_property(TARGET SDL2::SDL2-static APPEND PROPERTY INTERFACE_LINK_OPTIONS
    "@${_tigerhunt_sdl2_rsp}")
  unset(_tigerhunt_sdl2_rsp)
endif()
EOF

# ---------------------------------------------------------------------------
# Smoke link: the installed library must link into a wasm module.
# ---------------------------------------------------------------------------
smoke="$(mktemp -d /tmp/tigerhunt-sdl2-smoke.XXXXXX)"
trap 'rm -rf "$smoke"' EXIT
cat > "$smoke/smoke.cpp" <<'EOF'
#include <SDL2/SDL.h>
int main(int, char**) {
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_AUDIO | SDL_INIT_TIMER | SDL_INIT_EVENTS) != 0) return 1;
    SDL_Quit();
    return 0;
}
EOF
em++ -std=c++20 -O1 -I"$PREFIX/include" "$smoke/smoke.cpp" "$PREFIX/lib/libSDL2.a" \
    "@$RSP" -pthread -sMAX_WEBGL_VERSION=2 -sMIN_WEBGL_VERSION=2 -sALLOW_MEMORY_GROWTH=1 \
    -o "$smoke/smoke.js" > "$smoke/link.log" 2>&1 || {
    cat "$smoke/link.log" >&2; die "smoke link against $PREFIX/lib/libSDL2.a failed"; }
[[ -s "$smoke/smoke.wasm" ]] || die "smoke link produced no .wasm"
grep -q "function autoResumeAudioContext" "$smoke/smoke.js" \
    || die "smoke link did not pull in the autoResumeAudioContext JS helper"

printf '%s emscripten-%s %s\n' "$SRC_VER" "$(emcc -dumpversion 2>/dev/null || echo unknown)" "$FLAVOUR" > "$STAMP"
log "done: $PREFIX/lib/libSDL2.a ($(stat -c %s "$PREFIX/lib/libSDL2.a") bytes), SDL2 $SRC_VER"
