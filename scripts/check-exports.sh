#!/usr/bin/env bash
# Checks that a built plug-in module exports the VST3 entry points and nothing
# of the project's own code.
# A host loads every plug-in into one process: an exported symbol of ours can
# bind to another build's copy (two revisions loaded side by side), and a GNU
# unique object binds process-wide even in a module loaded with RTLD_LOCAL.
# Fails when a symbol of the module's dynamic table names one of the project's
# namespaces or types (those declared unindented in engine/, editor/ and
# plugin/; what is nested in them is named through them), or when the module
# holds a GNU unique object outside the standard library; also when it does
# not define GetPluginFactory, ModuleEntry and ModuleExit, or nm lists no
# symbol at all. Prints the module's C entry points.
# Usage: check-exports.sh <module>; NM names the nm to use (default: nm).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
module="$1"
nm="${NM:-nm}"

names=$(grep -rhoE --include='*.h' --include='*.cpp' \
  '^(inline )?(namespace|class|struct|union|enum( class| struct)?) [A-Za-z_][A-Za-z0-9_]*' \
  "$root/engine" "$root/editor" "$root/plugin" | awk '{ print $NF }' | sort -u | paste -sd '|')
[ -n "$names" ] || { echo "check-exports: no names found in the sources" >&2; exit 1; }

# "address type name", demangled; the name may hold spaces.
symbols=$("$nm" -D --defined-only --demangle "$module")
[ -n "$symbols" ] || { echo "check-exports: nm lists no dynamic symbol of $module" >&2; exit 1; }

# A name of ours as the outermost part of a qualified name: not after "::".
ours=$(grep -E "^[^ ]* [^ ]+ (.*[^[:alnum:]_:])?($names)([^[:alnum:]_]|$)" <<<"$symbols" || true)
# llvm-nm puts a function's return type before the name of its static.
unique=$(grep -E '^[^ ]* u ' <<<"$symbols" | grep -vE '^[^ ]* u ([^:]* )?(std|__gnu_cxx)::' || true)

entryPoints=$(grep -E '^[^ ]* [A-Z] [A-Za-z_][A-Za-z0-9_]*$' <<<"$symbols" | awk '{ print $3 }' || true)
echo "check-exports: $module exports these C entry points:"
sed 's/^/  /' <<<"$entryPoints"
echo "check-exports: and $(wc -l <<<"$symbols") dynamic symbols in all"

status=0
missing=$(for entry in GetPluginFactory ModuleEntry ModuleExit; do
  grep -qE "^[^ ]* T $entry\$" <<<"$symbols" || echo "$entry"
done)
# A failure: its heading, then the symbols, indented.
report() {
  [ -n "$2" ] || return 0
  echo "check-exports: $1:"
  while IFS= read -r line; do echo "  $line"; done <<<"$2"
  status=1
}
report "VST3 entry points missing" "$missing"
report "symbols of the project's code exported" "$ours"
report "GNU unique objects outside the standard library" "$unique"
exit "$status"
