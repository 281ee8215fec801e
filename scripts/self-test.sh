# The checks' self-tests, sourced by scripts/check-*.sh: each puts one fault into a scratch tree
# and expects its `check` function to name that place and no other.

# Writes `line` as the second line of `file` under `tree` and expects `check TREE` to fail naming
# `file`:2 alone; says otherwise as `who` on standard error and returns 1.
caught_alone() {
    local who=$1 tree=$2 file=$3 line=$4 output
    printf '// Fine.\n%s\n' "$line" >"$tree/$file"
    if output=$(check "$tree" 2>&1); then
        echo "$who self-test: $file passed: $line" >&2
        return 1
    fi
    if ! grep -q "^$file:2: " <<<"$output" || grep -qv "^$file:2: " <<<"$output"; then
        echo "$who self-test: $file: expected only $file:2, got:" >&2
        echo "$output" >&2
        return 1
    fi
}

# Expects `check TREE` to pass; says otherwise as `who` on standard error and returns 1.
passes_clean() {
    local who=$1 tree=$2 output
    if ! output=$(check "$tree" 2>&1); then
        echo "$who self-test: a clean tree failed:" >&2
        echo "$output" >&2
        return 1
    fi
}
