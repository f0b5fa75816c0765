# Movies of the demo game: test pictures with a frame counter and a tone, made by moviegen.
"$TOOLS/moviegen" "$OUT/movie/opening.avi" --size 640x480 --fps 15 --seconds 5 --tone 440
"$TOOLS/moviegen" "$OUT/movie/short.avi" --size 320x240 --fps 10 --seconds 2 --tone 660 \
  --audio mp2 --rate 22050 --channels 1 --background 603020
