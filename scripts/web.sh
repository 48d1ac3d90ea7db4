#!/usr/bin/env bash
# The game in the browser. `scripts/web.sh` installs and builds the web toolchain and the libraries the
# game needs (once per machine, cached outside the repository), then builds the game into build/web/.
# `scripts/web.sh serve [PORT]` serves build/web/ on 127.0.0.1. `scripts/web.sh toolchain` stops after
# the toolchain; `scripts/web.sh env` prints the variables that put its emcc on PATH.
#
# Everything comes from the Debian archive (binary packages, and source packages fetched through a
# private apt list so the system's own apt configuration stays as it is) and npm (locked in web/).
# CAMP_WEB_CACHE moves the cache (default: ${XDG_CACHE_HOME:-~/.cache}/camp-web); CAMP_JOBS caps the
# parallel jobs (5 by default).
set -euo pipefail
cd "$(dirname "$0")/.."
root="$(pwd)"
home="${HOME:-$(getent passwd "$(id -un)" | cut -d: -f6)}"
cache="${CAMP_WEB_CACHE:-${XDG_CACHE_HOME:-$home/.cache}/camp-web}"
jobs="${CAMP_JOBS:-5}"
command="${1:-build}"

say() { echo "web: $*"; }
fail() {
  echo "web: $*" >&2
  exit 1
}

# The versions built; a change here rebuilds what depends on it.
emscripten_version=3.1.69+dfsg-3
binaryen_version=120-4
sdl_version=2.26.5+dfsg-1
bullet_version=3.24+dfsg-2
pugixml_version=1.13-0.2
godot_version=3.2.3-stable-1  # carries Recast's source (thirdparty/), which no package of its own serves
llvm=19

sysroot="$cache/sysroot"
emsdir="$cache/emscripten-${emscripten_version%%+*}"
binaryen="$cache/binaryen-${binaryen_version%%-*}"
export EM_CONFIG="$cache/emscripten.config"
export EM_CACHE="$cache/emcache"
export PATH="$emsdir:$PATH"

serve() {
  local port="${1:-8080}"
  [ -f build/web/index.html ] || fail "nothing to serve: run scripts/web.sh first"
  say "serving build/web/ at http://127.0.0.1:$port/ (Ctrl-C stops)"
  exec node web/serve.mjs build/web "$port"
}

# ---- Debian packages ----
packages=(
  cmake ninja-build make patch xz-utils python3 nodejs
  "clang-$llvm" "lld-$llvm" "llvm-$llvm"
  # emscripten's JavaScript optimiser parses with acorn
  node-acorn
  # floating-point from_chars, which emscripten's libc++ lacks
  libfast-float-dev
  # the header-only libraries the game uses, the same as the desktop build's
  nlohmann-json3-dev libglm-dev libfmt-dev libspdlog-dev libcli11-dev libstb-dev libpugixml-dev
  # Recast's and Detour's headers (the declarations the navigation code and the page's bindings share)
  librecast-dev
  fonts-dejavu-core
  # the browser of the tests
  chromium
)

install_packages() {
  local missing=() p
  for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  command -v npm >/dev/null || missing+=(npm)
  [ ${#missing[@]} -eq 0 ] && return
  say "installing ${missing[*]}"
  local sudo_cmd=()
  [ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -qq
  "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# ---- source packages, through an apt configuration of our own ----
apt_dir="$cache/apt"
apt_opts=(-o "Dir::Etc::SourceList=/dev/null" -o "Dir::Etc::SourceParts=$apt_dir/sources"
  -o "Dir::State::Lists=$apt_dir/lists" -o "Dir::Cache=$apt_dir/cache" -o "APT::Sandbox::User=root"
  -o "Debug::NoLocking=1")

private_apt() {
  mkdir -p "$apt_dir/sources" "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial"
  cat >"$apt_dir/sources/debian-src.sources" <<'EOF'
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm trixie
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
EOF
  if ! ls "$apt_dir/lists/"*trixie*Sources* >/dev/null 2>&1; then
    say "reading the source package lists (bookworm, trixie)"
    apt-get "${apt_opts[@]}" update -qq
  fi
}

# fetch NAME VERSION: the package's tarballs into $cache/src. Some entries of a list (a .dsc, an extra
# tarball) may be gone from the archive while the tarballs we need are there, so apt's verdict is not
# final: the orig and debian tarballs, checked against the list's hashes, are.
fetch() {
  local name="$1" version="$2" upstream="${2%-*}"
  mkdir -p "$cache/src"
  if ! ls "$cache/src/${name}_${upstream}.orig.tar."* >/dev/null 2>&1; then
    private_apt
    say "fetching the source of $name $version"
    (cd "$cache/src" && apt-get "${apt_opts[@]}" source -qq --download-only "$name=$version" >/dev/null 2>&1) || true
  fi
  ls "$cache/src/${name}_${upstream}.orig.tar."* >/dev/null 2>&1 ||
    fail "cannot fetch the source of $name $version"
  ls "$cache/src/${name}_${version}.debian.tar."* >/dev/null 2>&1 ||
    fail "cannot fetch the Debian changes of $name $version"
}

# unpack NAME VERSION DIR: orig tarball into DIR (its top folder stripped), debian/ inside it.
unpack() {
  local name="$1" version="$2" dir="$3" upstream="${2%-*}"
  rm -rf "$dir"
  mkdir -p "$dir"
  tar -xf "$cache/src/${name}_${upstream}.orig.tar."* -C "$dir" --strip-components=1
  tar -xf "$cache/src/${name}_${version}.debian.tar."* -C "$dir"
}

stamp() { echo "$cache/stamps/$1"; }
done_already() { [ -f "$(stamp "$1")" ]; }
mark_done() {
  mkdir -p "$cache/stamps"
  touch "$(stamp "$1")"
}

build_binaryen() {
  local id="binaryen-$binaryen_version"
  done_already "$id" && return
  fetch binaryen "$binaryen_version"
  local src="$cache/build/binaryen"
  unpack binaryen "$binaryen_version" "$src"
  say "building binaryen ${binaryen_version%%-*} (the emscripten tools only; a few minutes)"
  cmake -S "$src" -B "$src/_build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTS=OFF \
    -DBUILD_EMSCRIPTEN_TOOLS_ONLY=ON -DENABLE_WERROR=OFF -DBUILD_STATIC_LIB=ON \
    -DCMAKE_INSTALL_PREFIX="$binaryen" >"$src/configure.log"
  cmake --build "$src/_build" -j "$jobs" >"$src/build.log" || fail "binaryen did not build: $src/build.log"
  cmake --install "$src/_build" >/dev/null
  rm -rf "$src"
  mark_done "$id"
}

build_emscripten() {
  local id="emscripten-$emscripten_version"
  if ! done_already "$id"; then
    fetch emscripten "$emscripten_version"
    unpack emscripten "$emscripten_version" "$emsdir"
    say "setting up emscripten ${emscripten_version%%+*} on clang-$llvm"
    # Debian's own patches for the LLVM and binaryen versions it builds with.
    (cd "$emsdir" && for p in 0022-Lower-expected-LLVM-version-to-19.patch 2015_binaryen_version.patch; do
      patch -s -p1 <"debian/patches/$p"
    done)
    # A generated file that the repacked tarball leaves out.
    (cd "$emsdir" && python3 tools/create_dom_pk_codes.py >/dev/null 2>&1)
    # Its ES modules find packages in node_modules only.
    mkdir -p "$emsdir/node_modules"
    ln -sfn /usr/share/nodejs/acorn "$emsdir/node_modules/acorn"
    mark_done "$id"
  fi
  cat >"$EM_CONFIG" <<EOF
LLVM_ROOT = '/usr/lib/llvm-$llvm/bin'
BINARYEN_ROOT = '$binaryen'
NODE_JS = '$(command -v node)'
CACHE = '$EM_CACHE'
EOF
}

# The libraries' headers and cmake files go to one prefix; the header-only ones are linked in from
# /usr/include (only their folders: the system's C headers must stay out of a wasm build).
stage_headers() {
  mkdir -p "$sysroot/include"
  local d
  for d in nlohmann glm fmt spdlog CLI fast_float recastnavigation pugixml.hpp pugiconfig.hpp; do
    ln -sfn "/usr/include/$d" "$sysroot/include/$d"
  done
  for d in stb_truetype.h stb_image_write.h stb_image.h; do
    ln -sfn "/usr/include/stb/$d" "$sysroot/include/$d"
  done
}

emcmake_build() {  # emcmake_build SRC BUILD [cmake options...]
  local src="$1" build="$2"
  shift 2
  emcmake cmake -S "$src" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$sysroot" "$@" >"$build.configure.log" 2>&1 ||
    fail "configure failed: $build.configure.log"
  cmake --build "$build" -j "$jobs" >"$build.log" 2>&1 || fail "build failed: $build.log"
  cmake --install "$build" >/dev/null
}

build_sdl() {
  local id="sdl-$sdl_version"
  done_already "$id" && return
  fetch libsdl2 "$sdl_version"
  local src="$cache/build/sdl"
  unpack libsdl2 "$sdl_version" "$src"
  say "building SDL ${sdl_version%%+*} for the browser"
  emcmake_build "$src" "$src/_build" -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF -DSDL_THREADS=OFF
  rm -rf "$src"
  mark_done "$id"
}

build_bullet() {
  local id="bullet-$bullet_version"
  done_already "$id" && return
  fetch bullet "$bullet_version"
  local src="$cache/build/bullet"
  unpack bullet "$bullet_version" "$src"
  say "building Bullet ${bullet_version%%+*} for the browser"
  emcmake_build "$src" "$src/_build" -DBUILD_SHARED_LIBS=OFF -DBUILD_CPU_DEMOS=OFF -DBUILD_OPENGL3_DEMOS=OFF \
    -DBUILD_BULLET2_DEMOS=OFF -DBUILD_EXTRAS=OFF -DBUILD_UNIT_TESTS=OFF -DBUILD_PYBULLET=OFF \
    -DINSTALL_LIBS=ON -DUSE_GRAPHICAL_BENCHMARK=OFF -DBUILD_ENET=OFF -DBUILD_CLSOCKET=OFF \
    -DUSE_DOUBLE_PRECISION=OFF
  rm -rf "$src"
  mark_done "$id"
}

build_pugixml() {
  local id="pugixml-$pugixml_version"
  done_already "$id" && return
  fetch pugixml "$pugixml_version"
  local src="$cache/build/pugixml"
  unpack pugixml "$pugixml_version" "$src"
  say "building pugixml ${pugixml_version%%-*} for the browser"
  emcmake_build "$src" "$src/_build" -DBUILD_SHARED_LIBS=OFF -DPUGIXML_BUILD_TESTS=OFF
  rm -f "$sysroot/include/pugixml.hpp" "$sysroot/include/pugiconfig.hpp"
  cmake --install "$src/_build" >/dev/null
  rm -rf "$src"
  mark_done "$id"
}

build_recast() {
  local id="recast-$godot_version"
  done_already "$id" && return
  fetch godot "$godot_version"
  local src="$cache/build/recast"
  rm -rf "$src"
  mkdir -p "$src" "$sysroot/lib"
  say "building Recast (from the godot $godot_version source) for the browser"
  tar -xf "$cache/src/godot_${godot_version%-*}.orig.tar."* -C "$src" --strip-components=1 \
    --wildcards '*/thirdparty/recastnavigation/Recast/*'
  local r="$src/thirdparty/recastnavigation/Recast" f objects=()
  for f in "$r"/Source/*.cpp; do
    em++ -O2 -fwasm-exceptions -I "$r/Include" -c "$f" -o "$src/$(basename "$f" .cpp).o"
    objects+=("$src/$(basename "$f" .cpp).o")
  done
  rm -f "$sysroot/lib/libRecast.a"
  emar rcs "$sysroot/lib/libRecast.a" "${objects[@]}"
  rm -rf "$src"
  mark_done "$id"
}

toolchain() {
  install_packages
  build_binaryen
  build_emscripten
  stage_headers
  build_pugixml
  build_sdl
  build_bullet
  build_recast
}

# The page's npm packages (locked in web/package-lock.json): the navigation library and the test driver.
npm_packages() {
  if [ ! -f web/node_modules/.package-lock.json ] || ! cmp -s web/package-lock.json web/node_modules/.lock-copy; then
    say "installing the page's npm packages (web/package-lock.json)"
    (cd web && npm ci --no-audit --no-fund --ignore-scripts --loglevel=error)
    cp web/package-lock.json web/node_modules/.lock-copy
  fi
}

# The navigation bake the page ships: made by the desktop game (the browser does not bake), kept beside
# the level file where the game looks for it. CAMP_WEB_SIM names a desktop sim to bake with (CI passes its
# own); otherwise one is built in build/web-bake.
bake_navigation() {
  local sim="${CAMP_WEB_SIM:-}"
  if [ -z "$sim" ]; then
    say "building the desktop sim that bakes the navigation mesh"
    bash scripts/install-deps.sh >/dev/null
    cmake -S "$root" -B "$root/build/web-bake" -DCMAKE_BUILD_TYPE=Release >"$root/build/web-bake.log" 2>&1
    cmake --build "$root/build/web-bake" -j "$jobs" --target sim >>"$root/build/web-bake.log" 2>&1 ||
      fail "the desktop sim did not build: build/web-bake.log"
    sim="$root/build/web-bake/bin/sim"
  fi
  local data
  data="$(mktemp -d)"
  "$sim" --scene "Battle Scene" --seconds 0.05 --levels "$root/levels" --data-dir "$data" --trace /dev/null \
    >/dev/null 2>&1 || { rm -rf "$data"; fail "the navigation bake did not run ($sim)"; }
  rm -rf "$data"
  [ -s "$root/levels/battle.navmesh" ] || fail "the navigation bake made no levels/battle.navmesh"
}

build_game() {
  npm_packages
  bake_navigation
  local build="$root/build/web-build"
  say "building the game for the browser"
  emcmake cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCAMP_WEB_SYSROOT="$sysroot" \
    -DCAMP_WERROR="${CAMP_WERROR:-OFF}" >"$build.configure.log" 2>&1 || fail "configure failed: $build.configure.log"
  cmake --build "$build" -j "$jobs" >"$build.log" 2>&1 || {
    grep -E "error|undefined" "$build.log" | head -40 >&2
    fail "the game did not build: $build.log"
  }
  local out="$root/build/web" dist="web/node_modules/@recast-navigation/wasm/dist"
  rm -rf "$out"
  mkdir -p "$out"
  cp "$build"/bin/game.js "$build"/bin/game.wasm "$build"/bin/game.data "$out/"
  cp web/index.html web/page.js web/navigation.js "$out/"
  cp "$dist/recast-navigation.wasm.js" "$dist/recast-navigation.wasm.wasm" "$out/"
  # Compressed copies for the server to send (brotli or gzip, as the browser takes them).
  local sizes
  sizes="$(node web/compress.mjs "$out")" || fail "the page's files could not be compressed"
  say "built build/web/ (sizes in bytes: $sizes); scripts/web.sh serve shows it"
}

case "$command" in
  serve)
    serve "${2:-}"
    ;;
  env)
    echo "export EM_CONFIG='$EM_CONFIG' EM_CACHE='$EM_CACHE' PATH='$emsdir':\"\$PATH\" CAMP_WEB_SYSROOT='$sysroot'"
    ;;
  toolchain)
    toolchain
    say "toolchain ready in $cache"
    ;;
  build)
    toolchain
    build_game
    ;;
  *)
    fail "unknown command '$command' (build, serve, toolchain, env)"
    ;;
esac
