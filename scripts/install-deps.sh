#!/usr/bin/env bash
# Installs the Debian packages the build needs. Safe to run again: it only installs what is missing.
#   --balance  also the plotting library of the balance report (scripts/balance.sh); players never need it.
set -euo pipefail

balance=0
for arg in "$@"; do
  case "$arg" in
    --balance) balance=1 ;;
    *) echo "install-deps: unknown option $arg (known: --balance)" >&2; exit 2 ;;
  esac
done

packages=(
  cmake g++ pkgconf make git clang-format
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  nlohmann-json3-dev libpugixml-dev libglm-dev libfmt-dev libspdlog-dev libcli11-dev
  libbullet-dev librecast-dev
  # The window and the renderer: SDL2, a GL loader, stb for fonts and PNGs, and Mesa so that GL and EGL
  # work in software where there is no GPU or no display (CI, the sim's screenshots).
  libsdl2-dev libepoxy-dev libstb-dev fonts-dejavu-core
  libegl1 libegl-mesa0 libgl1-mesa-dri libgles2 libglx-mesa0
  # Instruction counts for the horde bench (bench/horde-instructions.sh).
  valgrind
  # The fuzz targets (scripts/fuzz.sh): clang, its runtime (libFuzzer, the sanitizers) and the symbolizer
  # that puts file and line in a finding's stack.
  clang libclang-rt-dev llvm
)
if [ "$balance" -eq 1 ]; then packages+=(python3-matplotlib); fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "install-deps: all ${#packages[@]} packages present"
  exit 0
fi

echo "install-deps: installing ${missing[*]}"
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
echo "install-deps: done"
