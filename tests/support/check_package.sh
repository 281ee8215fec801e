#!/usr/bin/env bash
# Builds the package of a build tree with CPack and checks what it holds, as distributions and
# users check it.
#   check_package.sh deb BUILD_DIR APP_ID
#   check_package.sh zip BUILD_DIR HELP_TEXT SPANISH_HELP_TEXT
set -euo pipefail

kind=$1
build=$2
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

fail() { echo "FAIL: $*" >&2; exit 1; }

# The help's lines as they must show in another text: headings and blank lines left out, the
# exit status without its label, blanks squeezed.
help_lines() {
  grep -v -e '^$' -e '^[A-Za-z ]*:$' |
    sed -e 's/^Exit status: //' -e 's/^Estado de salida: //' -e 's/  */ /g' -e 's/^ //'
}

# Whether every line on standard input shows in the text of file $1, blanks squeezed.
all_shown_in() {
  local text
  text=$(tr '\n\r' '  ' <"$1" | sed 's/  */ /g')
  while IFS= read -r line; do
    [[ "$text" == *"$line"* ]] || { echo "missing: $line" >&2; return 1; }
  done
}

case "$kind" in
  deb)
    app_id=$3
    cpack --config "$build/CPackConfig.cmake" -G DEB -B "$out" >"$out/cpack.log" 2>&1 ||
      { cat "$out/cpack.log" >&2; fail "cpack -G DEB"; }
    deb=$(ls "$out"/*.deb)
    contents=$(dpkg-deb -c "$deb" | awk '{print $6}')
    for path in ./usr/bin/tarnwick ./usr/libexec/tarnwick/tarnwick-window \
                "./usr/share/applications/$app_id.desktop" \
                "./usr/share/metainfo/$app_id.metainfo.xml" \
                "./usr/share/icons/hicolor/scalable/apps/$app_id.svg" \
                "./usr/share/icons/hicolor/48x48/apps/$app_id.png" \
                "./usr/share/icons/hicolor/256x256/apps/$app_id.png" \
                ./usr/share/man/man1/tarnwick.1.gz ./usr/share/man/es/man1/tarnwick.1.gz \
                ./usr/share/bash-completion/completions/tarnwick \
                ./usr/share/doc/tarnwick/copyright \
                ./usr/share/doc/tarnwick/changelog.gz; do
      grep -qx -- "$path" <<<"$contents" || fail "$path missing from $(basename "$deb")"
    done
    depends=$(dpkg-deb -f "$deb" Depends)
    grep -q 'libqt6widgets6' <<<"$depends" || fail "Depends lacks Qt 6 Widgets: $depends"
    grep -q 'libxcb1' <<<"$depends" || fail "Depends lacks libxcb1: $depends"

    # What Debian's archive checks, at its default level: nothing to report.
    lintian --fail-on error,warning --no-tag-display-limit "$deb" >"$out/lintian.log" 2>&1 ||
      { cat "$out/lintian.log" >&2; fail "lintian reports on $(basename "$deb")"; }
    grep -E '^[EW]: ' "$out/lintian.log" >&2 && fail "lintian reports on $(basename "$deb")"

    mkdir "$out/root"
    dpkg-deb -x "$deb" "$out/root"
    root=$out/root/usr
    desktop-file-validate "$root/share/applications/$app_id.desktop" ||
      fail "desktop entry does not validate"
    appstreamcli validate --no-net "$root/share/metainfo/$app_id.metainfo.xml" ||
      fail "AppStream metainfo does not validate"
    for program in bin/tarnwick libexec/tarnwick/tarnwick-window; do
      [ -x "$root/$program" ] || fail "$program is not executable"
    done
    # The command line as unpacked starts the window program it came with.
    if (cd "$root/bin" && DISPLAY= WAYLAND_DISPLAY= ./tarnwick 2>&1) |
        grep -q 'cannot start the window program'; then
      fail "the unpacked tarnwick cannot find its window program"
    fi

    # The man page shows what --help says, line for line.
    "$root/bin/tarnwick" --help >"$out/help.txt" || fail "tarnwick --help"
    MANWIDTH=1000 LC_ALL=C.UTF-8 man -E ascii -l "$root/share/man/man1/tarnwick.1.gz" 2>&1 |
      sed 's/.\x08//g' >"$out/man.txt"
    grep -q '^OPTIONS' "$out/man.txt" || { cat "$out/man.txt" >&2; fail "man -l shows no options"; }
    help_lines <"$out/help.txt" | all_shown_in "$out/man.txt" ||
      fail "the man page does not show the help"
    # The Spanish page likewise shows the Spanish help, every option of it.
    LANG=es_ES.UTF-8 LC_ALL= LANGUAGE= "$root/bin/tarnwick" --help >"$out/help.es.txt" ||
      fail "tarnwick --help in Spanish"
    grep -q '^Uso:$' "$out/help.es.txt" || fail "tarnwick --help in Spanish is not Spanish"
    MANWIDTH=1000 LC_ALL=C.UTF-8 man -l "$root/share/man/es/man1/tarnwick.1.gz" 2>&1 |
      sed 's/.\x08//g' >"$out/man.es.txt"
    grep -q '^OPCIONES' "$out/man.es.txt" ||
      { cat "$out/man.es.txt" >&2; fail "man -l shows no options on the Spanish page"; }
    for option in $(sed -n 's/^  \(--[a-z]*\).*/\1/p' "$out/help.txt"); do
      grep -q -- "^ *$option" "$out/man.es.txt" || fail "the Spanish man page lacks $option"
    done
    help_lines <"$out/help.es.txt" | all_shown_in "$out/man.es.txt" ||
      fail "the Spanish man page does not show the Spanish help"

    # Completion as bash runs it on Tab.
    reply=$(bash --norc --noprofile -c '
      source "$1"
      COMP_WORDS=(tarnwick --r); COMP_CWORD=1; COMP_LINE="tarnwick --r"; COMP_POINT=${#COMP_LINE}
      "$(complete -p tarnwick | sed "s/.*-F \([^ ]*\).*/\1/")"
      echo "${COMPREPLY[*]}"' bash "$root/share/bash-completion/completions/tarnwick")
    [ "$reply" = --read ] || fail "completing 'tarnwick --r' offers '$reply', not --read"
    ;;
  zip)
    cpack --config "$build/CPackConfig.cmake" -G ZIP -B "$out" >"$out/cpack.log" 2>&1 ||
      { cat "$out/cpack.log" >&2; fail "cpack -G ZIP"; }
    zip=$(ls "$out"/*.zip)
    listed=$(unzip -Z1 "$zip" | sort | tr '\n' ' ')
    [ "$listed" = "LEAME.txt LICENSE.txt README.txt tarnwick.com tarnwick.exe " ] ||
      fail "$(basename "$zip") holds $listed"
    unzip -q "$zip" -d "$out/root"
    file "$out/root/tarnwick.exe" | grep -q 'PE32 executable (GUI) Intel 80386' ||
      fail "tarnwick.exe is not a 32-bit GUI program: $(file "$out/root/tarnwick.exe")"
    file "$out/root/tarnwick.com" | grep -q 'PE32 executable (console) Intel 80386' ||
      fail "tarnwick.com is not a 32-bit console program: $(file "$out/root/tarnwick.com")"
    # Nothing but Windows' own libraries: the C++ runtime and threads are linked in.
    for program in tarnwick.exe tarnwick.com; do
      libraries=$(objdump -p "$out/root/$program" | sed -n 's/^\s*DLL Name: //p' | tr 'A-Z' 'a-z')
      [ -n "$libraries" ] || fail "objdump lists no libraries for $program"
      if grep -vxE '(kernel32|user32|gdi32|comctl32|ole32|oleaut32|shell32|msvcrt)\.dll' \
          <<<"$libraries"; then
        fail "$program needs libraries that Windows does not have"
      fi
    done
    for text in README.txt LEAME.txt LICENSE.txt; do
      if grep -q $'[^\r]$' "$out/root/$text" || grep -q '^$' "$out/root/$text"; then
        fail "$text has line ends other than CR LF"
      fi
    done
    grep -q 'MIT License' "$out/root/LICENSE.txt" || fail "LICENSE.txt is not the licence"
    for heading in Keys 'The command line'; do
      grep -q "^$heading"$'\r$' "$out/root/README.txt" || fail "README.txt lacks '$heading'"
    done
    help_lines <"$3" | all_shown_in "$out/root/README.txt" || fail "README.txt lacks the help"
    [ "$(head -c 3 "$out/root/LEAME.txt")" = $'\xEF\xBB\xBF' ] ||
      fail "LEAME.txt does not begin with the UTF-8 byte order mark"
    for heading in Teclas 'La línea de órdenes'; do
      grep -q "^$heading"$'\r$' "$out/root/LEAME.txt" || fail "LEAME.txt lacks '$heading'"
    done
    help_lines <"$4" | all_shown_in "$out/root/LEAME.txt" ||
      fail "LEAME.txt lacks the Spanish help"
    ;;
  *) fail "unknown package kind $kind" ;;
esac
echo "package ok"
