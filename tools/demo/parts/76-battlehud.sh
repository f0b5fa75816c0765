# The battle HUD pictures of the demo game: bmp/btltex00.png .. btltex08.png, each cell the HUD
# cuts from them in its own flat colour.
"$TOOLS/btltex" "$OUT/bmp"
