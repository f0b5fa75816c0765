# The cursor strip of the demo game: bmp/cursor.png, one 32x32 cell per cursor shape.
"$TOOLS/cursorart" "$OUT/bmp/cursor.png"
