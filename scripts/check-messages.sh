#!/usr/bin/env bash
# Every text of src/cli/ and src/ui/ that a person reads goes through the lookup: a string literal
# there is an argument of translate, translate16 or translatable, a name (one token with a capital,
# digit, dash, underscore or dot), a piece without a word, or one of the stable texts that
# scripts/stable-texts.txt lists. Comments and preprocessor lines do not count. Each other
# literal is named as file:line; the exit status is 1 when there is any.
#
#   scripts/check-messages.sh [ROOT]   checks ROOT (the repository by default)
#   scripts/check-messages.sh --self-test
#                                      checks scratch trees holding one untranslated text each
set -euo pipefail

check() {
    python3 - "$1" <<'EOF'
import os
import re
import sys

LOOKUP = {"translate", "translate16", "translatable"}
RAW = re.compile(r'(?:u8|u|U|L)?R"([^(\s]*)\(')
PLAIN = re.compile(r'(?:u8|u|U|L)?"')
WORD = re.compile(r'[A-Za-z_][A-Za-z_0-9]*')


def literals(text):
    """(line, text as spelled) of each string literal outside the lookup's calls."""
    i, n, line, start = 0, len(text), 1, True
    calls = []  # the name before each open parenthesis, innermost last
    name = None
    while i < n:
        c = text[i]
        if c == '\n':
            line, i, start = line + 1, i + 1, True
            continue
        if c in ' \t\r':
            i += 1
            continue
        if start and c == '#':
            while i < n and text[i] != '\n':
                if text.startswith('\\\n', i):
                    line, i = line + 1, i + 1
                i += 1
            continue
        start = False
        if text.startswith('//', i):
            while i < n and text[i] != '\n':
                i += 1
            continue
        if text.startswith('/*', i):
            end = text.find('*/', i + 2)
            end = n if end < 0 else end + 2
            line, i = line + text.count('\n', i, end), end
            continue
        raw = RAW.match(text, i)
        plain = None if raw else PLAIN.match(text, i)
        if raw or plain:
            if raw:
                close = ')' + raw.group(1) + '"'
                end = text.find(close, raw.end())
                body, after = text[raw.end():end], end + len(close)
            else:
                j = plain.end()
                while j < n and text[j] not in '"\n':
                    j += 2 if text[j] == '\\' else 1
                body, after = text[plain.end():j], j + 1
            if not (calls and calls[-1] in LOOKUP):
                yield line, body
            line, i, name = line + body.count('\n'), after, None
            continue
        if c == "'" and not (i > 0 and text[i - 1].isalnum()):
            j = i + 1
            while j < n and text[j] not in "'\n":
                j += 2 if text[j] == '\\' else 1
            i, name = j + 1, None
            continue
        word = WORD.match(text, i)
        if word:
            name, i = word.group(0), word.end()
            continue
        if c == '(':
            calls.append(name)
        elif c == ')' and calls:
            calls.pop()
        name = None
        i += 1


def read_by_a_person(body):
    if not re.search(r'[A-Za-z]{3,}', body):
        return False
    return not re.fullmatch(r'\S*[A-Z0-9_.-]\S*', body)


root = sys.argv[1]
listed = os.path.join(root, 'scripts', 'stable-texts.txt')
stable = set()
if os.path.exists(listed):
    with open(listed, encoding='utf-8') as texts:
        stable = {t.rstrip('\n') for t in texts if t.strip() and not t.startswith('#')}
found = 0
for top in ('src/cli', 'src/ui'):
    for folder, _, names in sorted(os.walk(os.path.join(root, top))):
        for file in sorted(names):
            if not file.endswith(('.cpp', '.h', '.in')):
                continue
            path = os.path.join(folder, file)
            with open(path, encoding='utf-8') as source:
                text = source.read()
            for line, body in literals(text):
                if read_by_a_person(body) and body not in stable:
                    print(f'{os.path.relpath(path, root)}:{line}: "{body}" does not go through '
                          'the lookup and is no stable text')
                    found += 1
sys.exit(1 if found else 0)
EOF
}

# Expects `check` to fail on a tree that holds one untranslated text, naming its file:line, and
# to pass on the tree without it.
self_test() {
    scratch=$(mktemp -d)
    trap 'rm -rf "$scratch"' EXIT
    local failures=0
    local -a cases=(
        'src/cli/bad.cpp|    console.err("tarnwick: the window closed");'
        'src/ui/bad.h|const std::u16string note = u"No reading yet.";'
        'src/ui/qt/bad.cpp|throw std::runtime_error("cannot draw " + name);'
        'src/cli/bad_join.cpp|return join({window, " is not shown"});'
        'src/ui/bad_raw.cpp|const char* said = R"(a raw text)";'
        'src/cli/bad_nested.cpp|say(fill(translate("%1 of %2"), {size(w, h), "windows here"}));'
    )
    local row file line
    for row in "${cases[@]}"; do
        file=${row%%|*}
        line=${row#*|}
        rm -rf "$scratch/tree"
        mkdir -p "$scratch/tree"/{src/cli,src/ui/qt,scripts}
        printf 'tarnwick: \n' >"$scratch/tree/scripts/stable-texts.txt"
        # What passes: the lookup's calls, plurals and concatenated lines, stable texts, names,
        # pieces without a word, comments and includes.
        cat >"$scratch/tree/src/cli/fine.cpp" <<'FINE'
#include "cli/wording.h"
// A comment may say "anything at all".
/* So may "this one". */
std::string a = translate("a message");
std::string b = platform::translate("one window", "%1 windows", count);
std::string c = translate16("a message " "on two lines");
constexpr auto d = translatable("kept for later");
std::string e = "tarnwick: " + fill(translate("%1 and %2"), {x, y});
std::string f = join({"--read", ", ", "Label1", "0x", "IfVisual:", "\t"});
char g = '"';
FINE
        caught_alone check-messages "$scratch/tree" "$file" "$line" || failures=$((failures + 1))
        rm -f "$scratch/tree/$file"
        passes_clean check-messages "$scratch/tree" || failures=$((failures + 1))
    done
    if ((failures > 0)); then
        return 1
    fi
    echo "check-messages self-test: ${#cases[@]} untranslated texts caught, a clean tree passes"
}

if [[ ${1:-} == --self-test ]]; then
    # shellcheck source=scripts/self-test.sh
    . "$(dirname "$0")/self-test.sh"
    self_test
else
    check "${1:-$(cd "$(dirname "$0")/.." && pwd)}"
fi
