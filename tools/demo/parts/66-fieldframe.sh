#!/usr/bin/env bash
# The field frame's pictures: the radar's scope and compass marks and the characters' ground
# shadow (tools/fieldart).
"$TOOLS/fieldart" "$OUT/bmp"
