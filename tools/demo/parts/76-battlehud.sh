# The battle HUD pictures of the demo game: bmp/btltex00.png .. btltex08.png, the HUD's digits,
# gauges, faces, icons, marks, figures and the gems, drawn by the HUD art tool. (Tests use the
# flat-colour pictures of the btltex tool instead.)
"$TOOLS/hudart" "$OUT/bmp"
