#!/usr/bin/env bash
# The battle's own sounds beyond a hit's: the fanfare "sound\se071.wav" of a level-up page of the
# battle's result, and the sounds of the special motions: the giant flower's rumble and its roots
# rising and falling ("sound\sx000.wav" to "sx002.wav") and the five songs that Zedeve sings by
# her equipment number ("sound\sb093.wav" to "sb097.wav"). All made by the story tool.

mkdir -p "$OUT/sound"

# The level-up fanfare: a quick rise through the C major chord to a held chord, about 0.95 s.
"$TOOLS/storyart" notes "$OUT/sound/se071.wav" 0.09 G4 C5 E5 G5:1.5 C5+E5+G5+C6:6

# The flower: a low falling rumble, the roots' rise, their fall.
"$TOOLS/storyart" blip "$OUT/sound/sx000.wav" 110 45 1.2
"$TOOLS/storyart" blip "$OUT/sound/sx001.wav" 160 480 0.35
"$TOOLS/storyart" blip "$OUT/sound/sx002.wav" 480 120 0.3

# Zedeve's songs: five short tunes of about two and a half seconds.
"$TOOLS/storyart" notes "$OUT/sound/sb093.wav" 0.18 C5 E5 G5 E5 F5 A5 G5:2 E5 D5 C5:3
"$TOOLS/storyart" notes "$OUT/sound/sb094.wav" 0.18 A4 C5 E5 A5:2 G5 E5 F5 D5 E5:4
"$TOOLS/storyart" notes "$OUT/sound/sb095.wav" 0.18 G4 G4 D5:2 C5 B4 A4 B4 G4:4
"$TOOLS/storyart" notes "$OUT/sound/sb096.wav" 0.18 E5 G5 A5 G5 E5 D5:2 C5 D5 E5:4
"$TOOLS/storyart" notes "$OUT/sound/sb097.wav" 0.18 F4 A4 C5 F5:2 E5 C5 D5 Bb4 C5:4
