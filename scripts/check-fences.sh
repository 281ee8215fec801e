#!/usr/bin/env bash
# The layering fences that the build alone cannot hold: an include that climbs out of its folder
# reaches headers its target does not export, a system include directory lets any layer see xcb,
# Xlib, Win32 or Qt, and a file clang-format would change drifts from the project's style.
# Each fault is named as file:line; the exit status is 1 when there is any.
#
#   scripts/check-fences.sh [ROOT]   checks ROOT (the repository by default)
#   scripts/check-fences.sh --self-test
#                                    checks a scratch tree holding one fault of each kind
set -euo pipefail

clang_format=${CLANG_FORMAT:-clang-format}

# The OS and toolkit headers: X11 and xcb, Win32 (the umbrella header and the ones it pulls in,
# the shell, common controls, COM and OLE), Qt (modules and class headers), gettext and POSIX.
os_headers='(xcb|X11|GL|Qt[A-Za-z]*|sys)/|Q[A-Z][A-Za-z]*>|(windows|windef|winbase|winuser|wingdi|winnt|winreg|winerror|winver|winresrc|winsock2?|ws2tcpip|shellapi|shlobj|shlwapi|commctrl|commdlg|dwmapi|uxtheme|mmsystem|objbase|ole2|olectl|oleauto|ocidl|combaseapi|unknwn|tchar|processthreadsapi|synchapi|libintl|unistd|dlfcn|pthread)\.h>'

check() {
    local root=$1 status=0 file
    cd "$root"
    local -a sources=() toolkit_free=()
    mapfile -d '' sources < <(find src tests bench \( -name '*.h' -o -name '*.cpp' \) -type f \
        -print0 2>/dev/null | sort -z)
    mapfile -d '' toolkit_free < <(find src/reading src/capture src/cli \
        \( -name '*.h' -o -name '*.cpp' \) -type f -print0 2>/dev/null | sort -z
        find src/ui -maxdepth 1 \( -name '*.h' -o -name '*.cpp' \) -type f -print0 2>/dev/null |
            sort -z)
    if ((${#sources[@]} == 0)); then
        echo "check-fences: no sources under $root" >&2
        return 1
    fi

    if grep -HnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"]([^">]*/)?\.\.(/|[">])' \
        "${sources[@]}" | sed 's/^\([^:]*:[0-9]*\):/\1: include climbs out of its folder: /'
    then
        status=1
    fi

    if ((${#toolkit_free[@]} > 0)) &&
        grep -HnE "^[[:space:]]*#[[:space:]]*include[[:space:]]*[<\"]($os_headers)" \
            "${toolkit_free[@]}" |
        sed 's/^\([^:]*:[0-9]*\):/\1: OS or toolkit header outside platform\/ and the front ends: /'
    then
        status=1
    fi

    # One line per place clang-format would change, without the excerpt it quotes.
    local formatting
    formatting=$("$clang_format" --dry-run -Werror "${sources[@]}" 2>&1 >/dev/null) || {
        grep -E '^[^ ]+:[0-9]+:[0-9]+: (error|warning):' <<<"$formatting" |
            sed -E 's/^([^:]+:[0-9]+):[0-9]+: [a-z]+: code should be clang-formatted.*/\1: clang-format would change this line/'
        status=1
    }
    return $status
}

# Expects `check` to fail on a tree that holds one bad file, naming that file:line.
self_test() {
    scratch=$(mktemp -d)
    trap 'rm -rf "$scratch"' EXIT
    local here
    here=$(cd "$(dirname "$0")/.." && pwd)
    local failures=0
    local -a cases=(
        'src/reading/bad.cpp|#include "../platform/x11/xcb_reply.h"'
        'tests/bad_test.cpp|#include "support/../../src/ui/widgets.h"'
        'bench/bad_bench.cpp|#include <../ui/widgets.h>'
        'src/ui/bad.cpp|#include <xcb/xcb.h>'
        'src/reading/bad.h|#include <X11/Xlib.h>'
        'src/capture/bad.cpp|#include <windows.h>'
        'src/cli/bad.cpp|#include <shellapi.h>'
        'src/ui/bad.h|#include <QWidget>'
        'src/cli/bad.h|#include <QtCore/QString>'
        'src/reading/bad_intl.cpp|#  include <libintl.h>'
        'src/ui/bad_format.cpp|int  unformatted ;'
    )
    local row file line
    for row in "${cases[@]}"; do
        file=${row%%|*}
        line=${row#*|}
        rm -rf "$scratch/tree"
        mkdir -p "$scratch/tree"/{src/reading,src/capture,src/cli,src/ui/qt,src/platform/x11,tests,bench}
        cp "$here/.clang-format" "$scratch/tree/"
        # What is allowed: OS headers in the platform and the front ends, plain includes anywhere.
        printf '#include <xcb/xcb.h>\n' >"$scratch/tree/src/platform/x11/fine.cpp"
        printf '#include <QWidget>\n' >"$scratch/tree/src/ui/qt/fine.cpp"
        printf '#include <string>\n\n#include "ui/widgets.h"\n' >"$scratch/tree/src/ui/fine.cpp"
        caught_alone check-fences "$scratch/tree" "$file" "$line" || failures=$((failures + 1))
    done
    rm -f "$scratch/tree/src/ui/bad_format.cpp"
    passes_clean check-fences "$scratch/tree" || failures=$((failures + 1))
    if ((failures > 0)); then
        return 1
    fi
    echo "check-fences self-test: ${#cases[@]} faults caught, a clean tree passes"
}

if [[ ${1:-} == --self-test ]]; then
    # shellcheck source=scripts/self-test.sh
    . "$(dirname "$0")/self-test.sh"
    self_test
else
    check "${1:-$(dirname "$0")/..}"
fi
