#!/usr/bin/env bash
# Prepares the WebAssembly build of the game, once; later runs only check and reuse what is there:
#   scripts/web_setup.sh
# - Debian's emscripten (emcc 3.1.6 over clang-14, lld-14 and binaryen), when it is missing;
# - ~/.cache/tigerhunt-web/emscripten.config: emcc's settings pinned to Debian's tools and to its
#   prebuilt, read-only ("frozen") library cache, whatever another emsdk may have put in the
#   environment; and env.sh beside it, to `source` before running emcc by hand;
# - SQLite 3 from Debian's own source package (the same release and patches as libsqlite3-dev),
#   its amalgamation generated natively and compiled with emcc into a static library, and the
#   header-only nlohmann JSON headers from nlohmann-json3-dev, all under
#   ~/.cache/tigerhunt-web/prefix, where the `web` preset finds them.
# - SDL2 for the browser, built once from Debian's source (scripts/web_sdl2.sh);
# - with --browser, what the browser test needs as well: Debian's chromium, and puppeteer-core and
#   pngjs from npm at the versions tests/web/package-lock.json pins, in ~/.cache/tigerhunt-web/npm.
# Then: cmake --preset web && cmake --build --preset web -j 6
set -euo pipefail
browser=0
for arg in "$@"; do
  case "$arg" in
    --browser) browser=1 ;;
    *) echo "usage: scripts/web_setup.sh [--browser]" >&2; exit 2 ;;
  esac
done
cd "$(dirname "$0")/.."

cache=${TIGERHUNT_WEB_CACHE:-$HOME/.cache/tigerhunt-web}
prefix=$cache/prefix
mkdir -p "$cache"

# --- The toolchain and the tools that make SQLite's amalgamation --------------------------------
# Recommends are left out: emcc needs none of them (they are d3 and numpy for its test pages).
packages=(emscripten nodejs gcc make tcl dpkg-dev xz-utils nlohmann-json3-dev cmake ninja-build fonts-dejavu-core libstb-dev fonttools)
[ "$browser" -eq 1 ] && packages+=(chromium)
# npm comes with a nodejs from elsewhere (NodeSource's has it built in); Debian's is a package of its own.
[ "$browser" -eq 1 ] && ! command -v npm >/dev/null && packages+=(npm)
. "$(dirname "$0")/lib/packages.sh"
install_missing --no-install-recommends -- "${packages[@]}"

# --- emcc's settings -----------------------------------------------------------------------------
# Debian's emcc runs its JavaScript tools (the acorn optimiser of -O1 and above) with the node on
# PATH, but their modules (node-acorn) lie in /usr/share/nodejs, where only Debian's own nodejs
# looks: NODE_PATH must name it. The library cache is Debian's prebuilt one, frozen: nothing is
# built into it and nothing is downloaded (a build that asks for an emscripten "port" fails
# instead), so it needs no copy of its own.
em_root=/usr/share/emscripten
node_bin=$(command -v node || command -v nodejs)
config=$cache/emscripten.config
cat >"$config.new" <<EOF
# emcc's settings for the game's WebAssembly build, written by scripts/web_setup.sh.
EMSCRIPTEN_ROOT = '$em_root'
LLVM_ROOT = '/usr/bin'
LLVM_ADD_VERSION = '14'
CLANG_ADD_VERSION = '14'
BINARYEN_ROOT = '/usr'
NODE_JS = '$node_bin'
CACHE = '$em_root/cache'
FROZEN_CACHE = True
EOF
if cmp -s "$config.new" "$config"; then rm "$config.new"; else mv "$config.new" "$config"; fi
cat >"$cache/env.sh" <<EOF
# Source this before running emcc by hand (the CMake preset \`web\` sets the same itself).
export EM_CONFIG='$config'
export NODE_PATH='/usr/share/nodejs'
unset EM_CACHE EMSDK EMSDK_NODE
EOF
# shellcheck source=/dev/null
. "$cache/env.sh"

emcc --version | head -n 1

# --- A C++20 program, with exceptions, built and run under node ---------------------------------
# -sWASM_ASYNC_COMPILATION=0: node 18 and later have a global fetch(), which emcc 3.1.6's loader
# then takes for a browser's and fails on the .wasm's file path; compiled synchronously, the
# module is read with fs instead.
hello=$cache/hello
mkdir -p "$hello"
cat >"$hello/hello.cpp" <<'EOF'
#include <iostream>
#include <numeric>
#include <span>
#include <stdexcept>
#include <vector>
int main() {
    std::vector<int> v{1, 2, 3, 4};
    const std::span<const int> s(v);
    try {
        throw std::runtime_error("hello from C++20");
    } catch (const std::exception& e) {
        std::cout << e.what() << ", sum " << std::accumulate(s.begin(), s.end(), 0) << "\n";
    }
}
EOF
em++ -std=c++20 -O2 -fexceptions -sENVIRONMENT=node -sWASM_ASYNC_COMPILATION=0 "$hello/hello.cpp" -o "$hello/hello.js"
out=$(node "$hello/hello.js")
if [ "$out" != "hello from C++20, sum 10" ]; then
  echo "web_setup: the test program printed '$out'" >&2
  exit 1
fi
echo "em++ -std=c++20 under node: $out"

# --- SQLite from Debian's source package ---------------------------------------------------------
# Debian's source package carries SQLite's full source tree, not the amalgamation: the
# amalgamation (sqlite3.c) is generated from it natively (tclsh), then compiled with emcc. apt
# fetches the source through a private sources list and lists under the cache, so the system's
# apt configuration is left as it is.
sqlite_lib=$prefix/lib/libsqlite3.a
# As Debian's libsqlite3 but for the web: no extension loading (there is no dlopen) and no locking
# of its own (the game's store is used from its main thread only). -pthread because the game runs
# with threads (its analytics SDK): every object of a threaded wasm module must be built so.
sqlite_flags="-O2 -fno-strict-aliasing -pthread -DSQLITE_OMIT_LOAD_EXTENSION -DSQLITE_THREADSAFE=0 -DSQLITE_SECURE_DELETE"
if [ ! -f "$sqlite_lib" ] || [ ! -f "$prefix/include/sqlite3.h" ] || [ "$(cat "$sqlite_lib.flags" 2>/dev/null)" != "$sqlite_flags" ]; then
  apt_dir=$cache/apt
  mkdir -p "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial"
  cat >"$apt_dir/sources.list" <<'EOF'
deb-src http://deb.debian.org/debian bookworm main
deb-src http://deb.debian.org/debian bookworm-updates main
deb-src http://deb.debian.org/debian-security bookworm-security main
EOF
  apt_opts=(-o "Dir::Etc::SourceList=$apt_dir/sources.list" -o Dir::Etc::SourceParts=/dev/null
            -o "Dir::State::Lists=$apt_dir/lists" -o "Dir::Cache=$apt_dir/cache")
  [ "$(id -u)" -eq 0 ] && apt_opts+=(-o APT::Sandbox::User=root)
  apt-get "${apt_opts[@]}" update -qq
  src=$cache/sqlite-src
  rm -rf "$src"
  mkdir -p "$src"
  (cd "$src" && apt-get "${apt_opts[@]}" source --download-only sqlite3 >/dev/null)
  dsc=$(ls "$src"/sqlite3_*.dsc)
  echo "SQLite source: $(basename "$dsc")"
  # The .dsc's checksums were checked by apt against the signed archive index.
  (cd "$src" && dpkg-source --no-check -x "$dsc" tree >/dev/null)
  mkdir -p "$src/amalgamation"
  (cd "$src/amalgamation" && ../tree/configure --disable-tcl >configure.log 2>&1 && make sqlite3.c >make.log 2>&1)
  mkdir -p "$prefix/lib" "$prefix/include"
  # shellcheck disable=SC2086
  emcc $sqlite_flags -c "$src/amalgamation/sqlite3.c" -o "$src/amalgamation/sqlite3.o"
  rm -f "$sqlite_lib"
  emar rcs "$sqlite_lib" "$src/amalgamation/sqlite3.o"
  echo "$sqlite_flags" >"$sqlite_lib.flags"
  cp "$src/amalgamation/sqlite3.h" "$src/amalgamation/sqlite3ext.h" "$prefix/include/"
fi
echo "SQLite for the web: $sqlite_lib ($(grep -m1 '#define SQLITE_VERSION ' "$prefix/include/sqlite3.h" | awk '{print $3}'))"

# --- nlohmann JSON: header-only, so Debian's headers serve the web build as they are ------------
# They are copied apart because the web build must not see the rest of /usr/include (the native
# C library's headers).
if [ ! -f "$prefix/include/nlohmann/json.hpp" ] || ! diff -qr /usr/include/nlohmann "$prefix/include/nlohmann" >/dev/null; then
  rm -rf "$prefix/include/nlohmann"
  cp -r /usr/include/nlohmann "$prefix/include/nlohmann"
fi
# --- SDL2 for the browser -----------------------------------------------------------------------
"$(dirname "$0")/web_sdl2.sh"

# --- The browser test's npm packages -------------------------------------------------------------
if [ "$browser" -eq 1 ]; then
  npm_dir=$cache/npm
  lock=tests/web/package-lock.json
  if ! cmp -s "$lock" "$npm_dir/package-lock.json" || [ ! -d "$npm_dir/node_modules/puppeteer-core" ]; then
    rm -rf "$npm_dir"
    mkdir -p "$npm_dir"
    cp tests/web/package.json "$lock" "$npm_dir/"
    # puppeteer-core drives the installed chromium and downloads no browser of its own.
    (cd "$npm_dir" && npm ci --no-audit --no-fund --loglevel=error)
  fi
  echo "Browser test: $(chromium --version 2>/dev/null | head -n1), puppeteer-core and pngjs in $npm_dir"
fi
echo "Ready: cmake --preset web && cmake --build --preset web -j 6"
