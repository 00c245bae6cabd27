#!/bin/sh
# Installs the build into a temporary prefix, checks what lands where, and plays one match with the
# installed game on the offscreen and dummy drivers, from another folder: it must run from the
# installed string tables, not the source tree's.
set -eu
build=$1
prefix=$(cd "$(mktemp -d)" && pwd -P)
trap 'rm -rf "$prefix"' EXIT

cmake --install "$build" --prefix "$prefix" >/dev/null
for file in bin/tictactics bin/tictactics-relay bin/tictactics-arena bin/tictactics-preview \
    bin/tictactics-engine-demo share/tictactics/locales/locales.json \
    share/tictactics/locales/en/GameText.json share/tictactics/locales/ja/GameText.json \
    share/applications/tictactics.desktop share/icons/hicolor/scalable/apps/tictactics.svg; do
    if [ ! -e "$prefix/$file" ]; then
        echo "not installed: $file"
        exit 1
    fi
done
grep -qx "Exec=tictactics" "$prefix/share/applications/tictactics.desktop"
grep -qx "Icon=tictactics" "$prefix/share/applications/tictactics.desktop"

log="$prefix/run.log"
cd /
if ! env -u TICTACTICS_ASSETS SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy timeout 180 \
    "$prefix/bin/tictactics" --autoplay 0 --matches 1 --seed 3 --data-dir "$prefix/data" >"$log" 2>&1; then
    cat "$log"
    echo "the installed game did not finish its match"
    exit 1
fi
if ! grep -qF "assets: $prefix/share/tictactics" "$log"; then
    cat "$log"
    echo "the installed game did not run from its installed assets"
    exit 1
fi
test -s "$prefix/data/save.db"
echo "installed into $prefix and played one match from there"
