#!/usr/bin/env bash
# The message catalogs of po/: each compiles under msgfmt --check, has the plural rule the Windows
# lookup applies, and translates every text the sources hand to the lookup (extracted afresh, so a
# catalog that lags the sources fails too).
#
#   scripts/check-catalogs.sh [ROOT]   checks ROOT (the repository by default)
set -euo pipefail

root=${1:-$(cd "$(dirname "$0")/.." && pwd)}
cd "$root"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

mapfile -t sources < <(find src \( -name '*.cpp' -o -name '*.h' \) -type f | sort)
xgettext --language=C++ --from-code=UTF-8 --keyword= --keyword=translate --keyword=translate:1,2 \
    --keyword=translate16 --keyword=translate16:1,2 --keyword=translatable \
    -o "$scratch/sources.pot" "${sources[@]}"

status=0
for po in po/*.po; do
    if ! msgfmt --check -o /dev/null "$po"; then
        echo "check-catalogs: $po: msgfmt --check fails" >&2
        status=1
    fi
    # Spanish and English: the singular for one, the plural for any other count.
    if ! grep -qxF '"Plural-Forms: nplurals=2; plural=(n != 1);\n"' "$po"; then
        echo "check-catalogs: $po: not the plural rule nplurals=2; plural=(n != 1);" >&2
        status=1
    fi
    # Untranslated or fuzzy entries count as missing, as do texts of the sources it lacks.
    if ! msgcmp "$po" "$scratch/sources.pot" 2>"$scratch/missing"; then
        echo "check-catalogs: $po lacks translations (run the tarnwick_pot target, then translate):" >&2
        cat "$scratch/missing" >&2
        status=1
    fi
    if [ -n "$(msgattrib --only-fuzzy "$po")" ]; then
        echo "check-catalogs: $po has fuzzy entries" >&2
        status=1
    fi
done
exit $status
