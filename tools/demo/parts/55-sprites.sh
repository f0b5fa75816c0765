#!/usr/bin/env bash
# The demo game's sprite files and their pictures, built from the descriptions in
# tools/demo/sprites: the player character (eight walking directions) with a cape worn over it
# ("@CLOTH" rules), a blinking screen cursor and a standing story character who winks.
"$TOOLS/sprite" build "$SRC/sprites/hero.json" "$OUT/sprite/hero.qjx"
"$TOOLS/sprite" build "$SRC/sprites/cape.json" "$OUT/sprite/cape.qjx"
"$TOOLS/sprite" build "$SRC/sprites/cursor.json" "$OUT/sprite/cursor.qja"
"$TOOLS/sprite" build "$SRC/sprites/girl.json" "$OUT/sprite/girl.qja"
