#!/usr/bin/env bash
# Renews the pictures of the README's user guide in docs/images: the tests that walk through the real windows
# run in screenshot mode (QUENOR_SCREENSHOT_DIR), and the pictures the guide shows are scaled to at most 800 px
# wide and compressed. Needs a built build folder (scripts/test.sh or scripts/run.sh makes one).
#
#   screenshots.sh [build folder]
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR="${1:-${QUENOR_BUILD_DIR:-build}}"
MAX_WIDTH=800
OUT=docs/images

# The guide's picture and the screenshot it is made of (<window>-<style>.png).
PICTURES=(
    "login.png login-1024x768-Default.png"
    "main-workflow.png main-tabWorkflow-lbiInbox-Default.png"
    "main-references.png main-tabReferences-lbiFavorites-Default.png"
    "document.png DocumentDialog-Vorschau-Default.png"
    "settings.png DialogSettings-tabSettingsInstances-Default.png"
)
# The tests that take them, with a filter where only some of their cases take pictures.
TESTS=(
    "tests/ui/login/tst_ui_login Looks/Screenshots.*"
    "tests/e2e/tst_roadtest *"
    "tests/ui/tst_fDialogEditDocument *"
    "tests/ui/tst_fDialogSettings *"
)

command -v rsvg-convert >/dev/null || { echo "screenshots: rsvg-convert (librsvg2-bin) is missing" >&2; exit 1; }
SHOTS=$(mktemp -d)
trap 'rm -rf "$SHOTS"' EXIT
targets=()
for entry in "${TESTS[@]}"; do targets+=("$(basename "${entry%% *}")"); done
cmake --build "$BUILD_DIR" --target "${targets[@]}"
# German dates and numbers, as the program shows them.
export QT_QPA_PLATFORM=offscreen QUENOR_SCREENSHOT_DIR="$SHOTS" LC_ALL=de_DE.UTF-8 LANG=de_DE.UTF-8
for entry in "${TESTS[@]}"; do
    read -r test filter <<<"$entry"
    "$BUILD_DIR/$test" --gtest_filter="$filter" >"$SHOTS/test.log" 2>&1 || { cat "$SHOTS/test.log"; exit 1; }
done

# Scales a PNG down to MAX_WIDTH through an SVG that holds it, so that no image program beyond librsvg is needed.
scale() {
    local source=$1 target=$2 width height
    read -r width height < <(file "$source" | sed -E 's/.*PNG image data, ([0-9]+) x ([0-9]+).*/\1 \2/')
    if [ "$width" -le "$MAX_WIDTH" ]; then
        cp "$source" "$target"
        return
    fi
    {
        echo "<svg xmlns='http://www.w3.org/2000/svg' xmlns:xlink='http://www.w3.org/1999/xlink'"
        echo "     width='$width' height='$height'>"
        echo "<image width='$width' height='$height' xlink:href='data:image/png;base64,$(base64 -w0 "$source")'/>"
        echo "</svg>"
    } >"$SHOTS/scale.svg"
    rsvg-convert -w "$MAX_WIDTH" -o "$target" "$SHOTS/scale.svg"
}

mkdir -p "$OUT"
for entry in "${PICTURES[@]}"; do
    read -r picture shot <<<"$entry"
    [ -f "$SHOTS/$shot" ] || { echo "screenshots: $shot was not made; made were:" >&2; ls "$SHOTS" >&2; exit 1; }
    scale "$SHOTS/$shot" "$OUT/$picture"
    if command -v optipng >/dev/null; then optipng -quiet -o5 -strip all "$OUT/$picture"; fi
    echo "screenshots: $OUT/$picture ($(du -k "$OUT/$picture" | cut -f1) KiB)"
done
