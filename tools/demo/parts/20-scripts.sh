# Scripts of the demo game: every tools/demo/scripts/NAME.txt assembled into script/NAME.scr, and
# the developer's variable list script/variable.txt (the typed word "checkvar" shows it in a
# window) naming the global variables of the global script.
for src in "$SRC"/scripts/*.txt; do
  [ -f "$src" ] || continue
  name=$(basename "$src" .txt)
  "$TOOLS/scrasm" asm "$src" "$OUT/script/$name.scr"
done
"$TOOLS/scrasm" vars "$SRC/scripts/global.txt" "$OUT/script/variable.txt"
