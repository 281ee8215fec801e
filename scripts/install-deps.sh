#!/usr/bin/env bash
# Installs what building, running and testing Tarnwick needs on Debian 12.
# Usage: install-deps.sh [run|test]   (default: test, which is everything)
set -euo pipefail

what=${1:-test}

run_packages=(
  build-essential cmake ninja-build pkg-config gettext
  qt6-base-dev libgl-dev libxkbcommon-dev
  libxcb1-dev libxcb-xinput-dev libxcb-shape0-dev libxcb-randr0-dev libxcb-composite0-dev
)
test_packages=(
  libgtest-dev libgmock-dev libbenchmark-dev clang libclang-rt-14-dev libxcb-res0-dev
  xvfb openbox twm icewm fluxbox picom xdotool xclip x11-utils x11-apps x11-xkb-utils
  x11-xserver-utils xterm procps
  desktop-file-utils dpkg-dev file unzip lintian appstream man-db groff-base bash-completion netpbm
  mingw-w64 wine wine32 wine64 locales python3
)
# The languages the tests put the operator's texts in.
test_locales=(es_ES.UTF-8 en_US.UTF-8)

packages=("${run_packages[@]}")
if [ "$what" = test ]; then packages+=("${test_packages[@]}"); fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done

sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
if [ ${#missing[@]} -gt 0 ]; then
  # 32-bit wine needs the i386 architecture.
  if [[ " ${missing[*]} " == *" wine32 "* ]] && ! dpkg --print-foreign-architectures | grep -qx i386; then
    $sudo dpkg --add-architecture i386
  fi
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

if [ "$what" = test ]; then
  # locale -a names them in lower case without the hyphen: es_ES.utf8.
  generate=()
  for l in "${test_locales[@]}"; do
    short=$(tr 'A-Z' 'a-z' <<<"${l#*.}" | tr -d -); short="${l%%.*}.$short"
    locale -a | grep -qx "$short" || generate+=("$l")
  done
  if [ ${#generate[@]} -gt 0 ]; then
    for l in "${generate[@]}"; do
      $sudo sed -i "s/^# *\($l UTF-8\)/\1/" /etc/locale.gen
      grep -qx "$l UTF-8" /etc/locale.gen || echo "$l UTF-8" | $sudo tee -a /etc/locale.gen >/dev/null
    done
    $sudo locale-gen >/dev/null
  fi
fi
