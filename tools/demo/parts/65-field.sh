#!/usr/bin/env bash
# The demo field's own files: the footstep splash sprite, the field's extra-sprite database
# (the hero wears the cape), the footstep sound "se060" and the fountain's looping murmur. The
# script that builds the field is scripts/field.txt.
"$TOOLS/sprite" build "$SRC/sprites/splash.json" "$OUT/sprite/step_splash.qja"
"$TOOLS/sprite" extras-build "$SRC/sprites/fldsprite.json" "$OUT/data/FldSprite.dat"

# A little-endian word of n bytes.
le() {
  local v=$1 n=$2 i
  for ((i = 0; i < n; ++i)); do printf "\\x$(printf %02x $(((v >> (8 * i)) & 255)))"; done
}
# An 8-bit mono 11025 Hz square wave: OUT, number of periods, period in samples.
square_wav() {
  local out=$1 periods=$2 period=$3 half
  local n=$((periods * period))
  half=$((period / 2))
  {
    printf 'RIFF'; le $((36 + n)) 4; printf 'WAVEfmt '; le 16 4
    le 1 2; le 1 2; le 11025 4; le 11025 4; le 1 2; le 8 2
    printf 'data'; le "$n" 4
    local high low p
    high=$(printf '\xa0%.0s' $(seq "$half"))
    low=$(printf '\x60%.0s' $(seq $((period - half))))
    for ((p = 0; p < periods; ++p)); do printf '%s%s' "$high" "$low"; done
  } >"$1"
}
square_wav "$OUT/sound/se060.wav" 40 25
square_wav "$OUT/sound/fountain.wav" 300 37
