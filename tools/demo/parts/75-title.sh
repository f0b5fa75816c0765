# The title screen of the demo: its pictures (titledata art), the layout records of the main
# page and the gallery page and the gallery's names from tools/demo/title, the map selection's
# mark sprite, and the title flags of a fresh game (picture and scene still to be seen) inside
# the pack game00.dat, where they serve until the first mark writes save\save99.dat.
mkdir -p "$OUT/bmp/title"
"$TOOLS/titledata" art "$OUT/bmp"
"$TOOLS/titledata" layout "$SRC/title/tmain.json" "$OUT/data/tmain.dat"
"$TOOLS/titledata" layout "$SRC/title/tgallery.json" "$OUT/data/tgallery.dat"
"$TOOLS/titledata" names "$SRC/title/tiName.json" "$OUT/data/tiName.dat"
"$TOOLS/sprite" build "$SRC/sprites/mark.json" "$OUT/sprite/mark.qja"
title_pack=$(mktemp -d)
mkdir -p "$title_pack/save"
"$TOOLS/titledata" flags "$SRC/title/flags.json" "$title_pack/save/save99.dat"
"$TOOLS/pack" build "$OUT/game00.dat" "$title_pack"
rm -rf "$title_pack"
