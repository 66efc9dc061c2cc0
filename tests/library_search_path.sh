#!/bin/sh
# Fails when a binary's library search path (RPATH or RUNPATH) has an empty entry or one relative
# to the current directory: the loader would look for libraries where the program happens to run.
#     library_search_path.sh BINARY...
status=0
for binary in "$@"; do
    dynamic=$(readelf -d "$binary") || { echo "cannot read $binary"; exit 1; }
    paths=$(printf '%s\n' "$dynamic" | sed -n 's/.*(R[UN]*PATH).*\[\(.*\)\]$/\1/p')
    [ -n "$paths" ] || continue
    # Every entry on a line of its own, the empty ones too.
    entries=$(printf '%s\n' "$paths" | tr ':' '\n')
    printf '%s\n' "$entries" | while IFS= read -r entry; do
        # shellcheck disable=SC2016 # the loader's $ORIGIN, as the binary holds it
        case $entry in
        /* | '$ORIGIN' | '$ORIGIN/'* | '${ORIGIN}' | '${ORIGIN}/'*) ;;
        '') echo "$binary: an empty entry in its library search path [$paths]"; exit 1 ;;
        *) echo "$binary: a relative entry '$entry' in its library search path [$paths]"; exit 1 ;;
        esac
    done || status=1
done
exit $status
