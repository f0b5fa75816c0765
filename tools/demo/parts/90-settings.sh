#!/usr/bin/env bash
# The settings dialog's sample sounds, which loop while the Sound page's volume sliders are
# dragged: "sound\se019.wav" for the sound effects (a short ding and a pause, so that the loop
# pulses) and "voice\As001_104.mp3" for the voices (a few vowel-like syllables of the speaker
# "As", whose battle voices are pitched alike). Made by the story tool.

mkdir -p "$OUT/sound" "$OUT/voice"
"$TOOLS/storyart" notes "$OUT/sound/se019.wav" 0.08 E6 R:2
"$TOOLS/storyart" voice "$OUT/voice/As001_104.mp3" 300 4
