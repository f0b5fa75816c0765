# Scripts of the demo game: every tools/demo/scripts/NAME.txt assembled into script/NAME.scr.
for src in "$SRC"/scripts/*.txt; do
  [ -f "$src" ] || continue
  name=$(basename "$src" .txt)
  "$TOOLS/scrasm" asm "$src" "$OUT/script/$name.scr"
done
