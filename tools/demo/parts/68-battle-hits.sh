#!/usr/bin/env bash
# What a hit sounds and looks like beyond its effect: the hit sounds "sound\sb%03d.wav" of the
# demo's visual records (1 and 2) and one spare, the weapon sprites "sprite\weapon%02d.qja" that
# swing at a struck target (a blade, a club and an axe, one pass each), the faint ring's small
# star "sprite\option.qja", and battle voices "voice\<prefix>B_%03d.mp3" of the party members
# 1 to 3 (speakers "tr", "se" and "as"): battle cry 1, fended-off 7, down 8, the actor's remark
# 10 and the fallback cry 31, short vowel-like tones at each speaker's pitch. Also the sound
# "sound\se072.wav" of a typed word that takes effect in the battle's input phase.

mkdir -p "$OUT/sound" "$OUT/voice" "$OUT/sprite"

# Hit sounds: a low thud falling away, a bright clash, and a rising ring.
"$TOOLS/storyart" blip "$OUT/sound/sb001.wav" 220 90 0.12
"$TOOLS/storyart" blip "$OUT/sound/sb002.wav" 1200 600 0.10
"$TOOLS/storyart" blip "$OUT/sound/sb003.wav" 500 900 0.14
# A typed word that took effect: a quick rise.
"$TOOLS/storyart" blip "$OUT/sound/se072.wav" 600 1800 0.08

# Battle voices: each kind a different number of syllables.
for speaker in "tr 170" "se 260" "as 300"; do
  read -r battle_hits_prefix battle_hits_pitch <<<"$speaker"
  for kind in "001 3" "007 2" "008 4" "010 2" "031 3"; do
    read -r battle_hits_kind battle_hits_syllables <<<"$kind"
    "$TOOLS/storyart" voice "$OUT/voice/${battle_hits_prefix}B_$battle_hits_kind.mp3" "$battle_hits_pitch" \
      "$battle_hits_syllables"
  done
done
unset battle_hits_prefix battle_hits_pitch battle_hits_kind battle_hits_syllables

# One small sprite file: battle_hits_sprite NAME PAGES W H "LABEL SCRIPT;..." "page:x y w h colour;..."
# (ARGB colours; every rectangle is drawn on the page's cell of the picture).
battle_hits_sprite() {
  local name=$1 pages=$2 w=$3 h=$4 anims=$5 rects=$6
  local p parts="" points="" sep="" r list="" a alist="" rs as
  for ((p = 0; p < pages; ++p)); do
    parts+="$sep{\"texture\": 0, \"page\": $p, \"source\": [$((p * w)), 0, $w, $h], \"offset\": [$((-w / 2)), $((-h))]}"
    points+="$sep[[0, $((-h / 2))]]"
    sep=", "
  done
  sep=""
  IFS=';' read -ra rs <<<"$rects"
  local page x y rw rh colour
  for r in "${rs[@]}"; do
    page=${r%%:*}
    read -r x y rw rh colour <<<"${r#*:}"
    list+="$sep{\"rect\": [$((page * w + x)), $y, $rw, $rh], \"color\": \"$colour\"}"
    sep=", "
  done
  sep=""
  IFS=';' read -ra as <<<"$anims"
  for a in "${as[@]}"; do
    alist+="$sep{\"label\": \"${a%% *}\", \"script\": \"${a#* }\"}"
    sep=", "
  done
  {
    printf '{"magic": "QJA4", "pages": %d, "textures": [{"name": "%s.png", "blend": 0}],\n' "$pages" "$name"
    printf ' "points": [%s],\n "parts": [%s],\n "animations": [%s],\n' "$points" "$parts" "$alist"
    printf ' "pictures": [{"name": "%s.png", "size": [%d, %d], "fill": "00000000", "rects": [%s]}]}\n' \
      "$name" $((pages * w)) "$h" "$list"
  } >"$battle_hits_tmp/$name.json"
  "$TOOLS/sprite" build "$battle_hits_tmp/$name.json" "$OUT/sprite/$name.qja"
}
battle_hits_tmp=$(mktemp -d)
# The swings: raised, level, lowered, in 0.08 s frames (the weapon shows on both fixed facings).
swing="STAND_1A S80P0 1 2;STAND_3A S80P0 1 2"
battle_hits_sprite weapon01 3 48 48 "$swing" \
  "0:22 2 4 30 FFE0E0F0;0:18 30 12 4 FF806040;1:8 22 30 4 FFE0E0F0;1:36 18 4 12 FF806040;2:22 18 4 30 FFE0E0F0;2:18 16 12 4 FF806040"
battle_hits_sprite weapon02 3 48 48 "$swing" \
  "0:20 4 8 14 FF705030;0:22 18 4 24 FF806040;1:6 20 14 8 FF705030;1:20 22 22 4 FF806040;2:20 30 8 14 FF705030;2:22 6 4 24 FF806040"
battle_hits_sprite weapon03 3 48 48 "$swing" \
  "0:16 4 14 10 FFB0B0C0;0:22 4 4 34 FF806040;1:4 16 10 14 FFB0B0C0;1:8 22 34 4 FF806040;2:16 34 14 10 FFB0B0C0;2:22 10 4 34 FF806040"
# The faint ring's star, twinkling; seen from the four fixed directions alike.
twinkle="S120P0 1 2 1"
battle_hits_sprite option 3 16 16 "STAND1A $twinkle;STAND3A $twinkle;STAND_1A $twinkle;STAND_3A $twinkle" \
  "0:6 2 4 12 FFFFF080;0:2 6 12 4 FFFFF080;1:5 5 6 6 FFFFFFC0;2:7 1 2 14 FFFFE060;2:1 7 14 2 FFFFE060"
rm -rf "$battle_hits_tmp"
unset battle_hits_tmp swing twinkle
