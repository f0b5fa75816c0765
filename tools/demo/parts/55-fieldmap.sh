# The drawn demo map's textures (tools/maptex) and its two description files, beside
# mesh/map/plaza.x.
mkdir -p "$OUT/mesh/map"
"$TOOLS/maptex" "$OUT/mesh/map"
cp -f "$SRC/fieldmap/plaza.txt" "$SRC/fieldmap/plaza_env.txt" "$OUT/mesh/map/"
