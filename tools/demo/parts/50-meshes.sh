# X-file models of the demo game: every models/<folder>/<name>.txt becomes mesh/<folder>/<name>.x.
# The map is written as text, its collision mesh as compressed binary and objects as
# compressed text, so that every form the game reads is in use.
for src in "$SRC"/models/*/*.txt; do
  [ -f "$src" ] || continue
  folder=$(basename "$(dirname "$src")")
  name=$(basename "$src" .txt)
  form=text
  case "$folder/$name" in
    map/*way) form=bzip ;;
    obj/*) form=tzip ;;
  esac
  mkdir -p "$OUT/mesh/$folder"
  "$TOOLS/xmodel" "$src" "$OUT/mesh/$folder/$name.x" "$form"
done
