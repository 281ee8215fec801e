#!/usr/bin/env bash
# Builds the package of a build tree with CPack and checks what it holds.
#   check_package.sh deb BUILD_DIR APP_ID
#   check_package.sh zip BUILD_DIR
set -euo pipefail

kind=$1
build=$2
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

fail() { echo "FAIL: $*" >&2; exit 1; }

case "$kind" in
  deb)
    app_id=$3
    cpack --config "$build/CPackConfig.cmake" -G DEB -B "$out" >"$out/cpack.log" 2>&1 ||
      { cat "$out/cpack.log" >&2; fail "cpack -G DEB"; }
    deb=$(ls "$out"/*.deb)
    contents=$(dpkg-deb -c "$deb" | awk '{print $6}')
    for path in ./usr/bin/tarnwick ./usr/libexec/tarnwick/tarnwick-window \
                "./usr/share/applications/$app_id.desktop" \
                "./usr/share/icons/hicolor/scalable/apps/$app_id.svg" \
                "./usr/share/icons/hicolor/48x48/apps/$app_id.png" \
                "./usr/share/icons/hicolor/256x256/apps/$app_id.png"; do
      grep -qx -- "$path" <<<"$contents" || fail "$path missing from $(basename "$deb")"
    done
    depends=$(dpkg-deb -f "$deb" Depends)
    grep -q 'libqt6widgets6' <<<"$depends" || fail "Depends lacks Qt 6 Widgets: $depends"
    grep -q 'libxcb1' <<<"$depends" || fail "Depends lacks libxcb1: $depends"
    mkdir "$out/root"
    dpkg-deb -x "$deb" "$out/root"
    desktop-file-validate "$out/root/usr/share/applications/$app_id.desktop" ||
      fail "desktop entry does not validate"
    for program in bin/tarnwick libexec/tarnwick/tarnwick-window; do
      [ -x "$out/root/usr/$program" ] || fail "$program is not executable"
    done
    # The command line as unpacked starts the window program it came with.
    "$out/root/usr/bin/tarnwick" --version >/dev/null || fail "tarnwick --version failed"
    if (cd "$out/root/usr/bin" && DISPLAY= WAYLAND_DISPLAY= ./tarnwick 2>&1) |
        grep -q 'cannot start the window program'; then
      fail "the unpacked tarnwick cannot find its window program"
    fi
    ;;
  zip)
    cpack --config "$build/CPackConfig.cmake" -G ZIP -B "$out" >"$out/cpack.log" 2>&1 ||
      { cat "$out/cpack.log" >&2; fail "cpack -G ZIP"; }
    zip=$(ls "$out"/*.zip)
    unzip -Z1 "$zip" | grep -qx 'tarnwick.exe' || fail "tarnwick.exe missing from $(basename "$zip")"
    unzip -q "$zip" -d "$out/root"
    file "$out/root/tarnwick.exe" | grep -q 'PE32 executable (GUI) Intel 80386' ||
      fail "tarnwick.exe is not a 32-bit GUI program: $(file "$out/root/tarnwick.exe")"
    ;;
  *) fail "unknown package kind $kind" ;;
esac
echo "package ok"
