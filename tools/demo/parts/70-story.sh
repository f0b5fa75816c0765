# The demo story's face picture, voices and choice sounds.
"$TOOLS/storyart" "$OUT"
