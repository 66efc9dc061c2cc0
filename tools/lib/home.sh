# shellcheck shell=bash
# Sourced by tools/test: what of the caller's home a desktop shows, to check that a run leaves it
# alone (every step runs in homes and Wine prefixes of its own, the menu builder off).
#   home_state    prints every entry of ~/.local/share/applications, ~/.config/menus and
#                 ~/.local/share/icons with its kind, size and checksum (or link target), a
#                 line each; a folder that is not there is named as absent

home_state() {
    local dir
    for dir in "$HOME/.local/share/applications" "$HOME/.config/menus" "$HOME/.local/share/icons"; do
        if [ ! -e "$dir" ] && [ ! -L "$dir" ]; then
            echo "$dir: absent"
            continue
        fi
        echo "$dir:"
        # Checksums for regular files; a link by its target, a folder by its name.
        (cd "$dir" && find . -mindepth 1 \( -type f -printf '%p ' -exec sh -c 'sha256sum <"$1" | cut -d" " -f1' sh {} \; \) \
            -o \( -type l -printf '%p -> %l\n' \) -o -printf '%p %y\n' | LC_ALL=C sort)
    done
}
