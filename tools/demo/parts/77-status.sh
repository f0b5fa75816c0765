# The demo's status and formation screens and member menu: the background, name plates, panel
# captions, element emblems, portraits c01 .. c06, the formation cell (bmp), their sounds
# (sound/se003, se103, se104, ef108) and the screens' sprite file sprite/status.qja with the
# members' standing and hit looks, the portrait buttons, the formation cursor and its dust.
"$TOOLS/statusart" "$OUT"
"$TOOLS/sprite" build "$SRC/sprites/status.json" "$OUT/sprite/status.qja"
