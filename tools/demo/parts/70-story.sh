# The demo story's face picture, voices and choice sounds.
"$TOOLS/storyart" "$OUT"
# The auto-mode sprite in the bottom-right corner: awake while the story waits for a click,
# asleep in auto or skip mode.
"$TOOLS/sprite" build "$SRC/sprites/dibo.json" "$OUT/sprite/dibo.qja"
