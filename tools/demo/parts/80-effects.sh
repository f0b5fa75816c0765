#!/usr/bin/env bash
# The effect pictures (bmp\effect\*.png) and effect sounds (sound\ef*.wav) the effects load.
"$TOOLS/effectart" "$OUT"
