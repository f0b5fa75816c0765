# The menu windows' frame pictures bmp/frame0.png .. frame4.png and the balloon picture
# bmp/baloon.png of the demo game.
"$TOOLS/frameart" "$OUT/bmp"
