#!/usr/bin/env bash
# Checks that every C++ source of the tree is formatted as .clang-format says; prints the files that are
# not and exits 1. `scripts/check_format.sh --fix` formats them in place. Sources that hold JavaScript
# for the browser (EM_ASM, EM_JS) are left as written: the formatter would read it as C++ and break it.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
format=${CLANG_FORMAT:-clang-format}
if ! command -v "$format" >/dev/null 2>&1; then
  echo "check_format: $format is missing (Debian package clang-format)" >&2
  exit 1
fi
mapfile -t files < <(git ls-files '*.cpp' '*.h' | grep -v '^android/' | while read -r f; do
  grep -qE 'EM_ASM|EM_JS' "$f" || echo "$f"
done)
if [ "${1:-}" = "--fix" ]; then
  "$format" -i "${files[@]}"
  exit 0
fi
bad=()
for f in "${files[@]}"; do
  if ! "$format" --dry-run --Werror "$f" >/dev/null 2>&1; then bad+=("$f"); fi
done
if [ ${#bad[@]} -ne 0 ]; then
  echo "check_format: not formatted (run scripts/check_format.sh --fix):" >&2
  printf '  %s\n' "${bad[@]}" >&2
  exit 1
fi
echo "check_format: ${#files[@]} files formatted"
