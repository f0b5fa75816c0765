#!/usr/bin/env bash
# The battle characters' bodies: sprite sets "ch%04d.qja" for the party members 1 to 6 and the
# slime (101), the wolf (102) as 3-D sprite files listed in the battle's extra-sprite database
# "BtBBExtra.dat" (a body with a mane drawn over it), and the wolf king (103) as a model
# "mesh\enemy\wolfking.x" named in "BtObject.dat", with its hit sound "sb021". Every set
# carries every label the battle motions ask for: STAND, STAND2, FAINT, FAINTEX, DAMAGE,
# DEFENSE, RUN, DASH, BACK, RETURN in their directions 1A and 3A, STAND1A/STAND3A, and
# ACTION010/ACTION011 with markers A to D. The "ch%04d.qja" sets are written in the 3-D sprite
# form, so that the bodies keep their places on the field while the battle camera turns (a
# sprite of the flat form keeps its place on the screen).

# One battle sprite description: battle_sprite_json MAGIC PICTURE BODY HEAD ACCENT [MANE]
# (colours ARGB). Eight pages of 48x64: stand (2), damage, defense, faint, run (2), action.
battle_sprite_json() {
  local magic=$1 picture=$2 body=$3 head=$4 accent=$5 mane=${6:-}
  local p x parts="" points="" rects="" anims="" sep=""
  for ((p = 0; p < 8; ++p)); do
    x=$((p * 48))
    parts+="$sep{\"texture\": 0, \"page\": $p, \"source\": [$x, 0, 48, 64], \"offset\": [-24, -64]}"
    points+="$sep[[0, -60]]"
    sep=", "
  done
  # Per page: a body, a head (lowered when hurt, lying when fainted) and an accent.
  local bodies=("8 24 32 40" "8 26 32 38" "10 28 30 36" "6 24 30 40" "2 48 44 14" "8 24 32 40" "10 22 32 42" "12 24 34 40")
  local heads=("14 6 20 18" "14 8 20 18" "18 12 20 18" "10 6 20 18" "30 40 16 14" "16 6 20 18" "18 4 20 18" "22 6 20 18")
  local accents=("36 30 8 8" "36 32 8 8" "2 30 8 8" "0 24 10 24" "4 58 40 4" "36 40 10 6" "4 40 10 6" "38 20 10 10")
  sep=""
  for ((p = 0; p < 8; ++p)); do
    x=$((p * 48))
    local b=(${bodies[$p]}) h=(${heads[$p]}) a=(${accents[$p]})
    if [ -z "$mane" ]; then
      rects+="$sep{\"rect\": [$((x + b[0])), ${b[1]}, ${b[2]}, ${b[3]}], \"color\": \"$body\"}"
      rects+=", {\"rect\": [$((x + h[0])), ${h[1]}, ${h[2]}, ${h[3]}], \"color\": \"$head\"}"
      rects+=", {\"rect\": [$((x + a[0])), ${a[1]}, ${a[2]}, ${a[3]}], \"color\": \"$accent\"}"
    else
      # The mane alone: a collar over the neck, drawn over the body.
      rects+="$sep{\"rect\": [$((x + h[0] - 2)), $((h[1] + h[3] - 2)), $((h[2] + 4)), 8], \"color\": \"$mane\"}"
    fi
    sep=", "
  done
  local label script
  sep=""
  for label in STAND STAND2 FAINT FAINTEX DAMAGE DEFENSE RUN DASH BACK RETURN ACTION010 ACTION011; do
    case $label in
      STAND) script="S400P0 1" ;;
      STAND2) script="S200P1 0 1 0" ;;
      FAINT) script="P4" ;;
      FAINTEX) script="S300P4 4" ;;
      DAMAGE) script="S100P2 2 2 0" ;;
      DEFENSE) script="S100P3 3 3" ;;
      RUN | DASH | BACK | RETURN) script="S120P5 6" ;;
      ACTION010) script="S100P0 0 A7 B7 C7 D7 0" ;;
      ACTION011) script="S100P0 A7 B0 C7 D7 0 0" ;;
    esac
    anims+="$sep{\"label\": \"${label}_1A\", \"script\": \"$script\"}, {\"label\": \"${label}_3A\", \"script\": \"$script\"}"
    sep=", "
  done
  anims+=", {\"label\": \"STAND1A\", \"script\": \"S400P0 1\"}, {\"label\": \"STAND3A\", \"script\": \"S400P0 1\"}"
  printf '{"magic": "%s", "pages": 8, "textures": [{"name": "%s", "blend": 0}],\n' "$magic" "$picture"
  printf ' "points": [%s],\n "parts": [%s],\n "animations": [%s],\n' "$points" "$parts" "$anims"
  printf ' "pictures": [{"name": "%s", "size": [384, 64], "fill": "00000000", "rects": [%s]}]}\n' "$picture" "$rects"
}

mkdir -p "$OUT/sprite" "$OUT/data" "$OUT/sound" "$OUT/mesh/enemy"
battle_bodies_tmp=$(mktemp -d)
battle_sprite() {
  local out=$1
  shift
  battle_sprite_json "$@" >"$battle_bodies_tmp/body.json"
  "$TOOLS/sprite" build "$battle_bodies_tmp/body.json" "$OUT/sprite/$out"
}
battle_sprite ch0001.qja QJX4 ch0001.png FF3050C0 FFF0C8A0 FFE0E0E0
battle_sprite ch0002.qja QJX4 ch0002.png FFB03040 FFF0C8A0 FF40A040
battle_sprite ch0003.qja QJX4 ch0003.png FF308050 FFE8C090 FFD0B030
battle_sprite ch0004.qja QJX4 ch0004.png FFC08030 FFF0C8A0 FF6040A0
battle_sprite ch0005.qja QJX4 ch0005.png FF707880 FFE8C090 FFC03030
battle_sprite ch0006.qja QJX4 ch0006.png FFD070A8 FFF0D0B0 FF3070C0
battle_sprite ch0101.qja QJX4 ch0101.png FF40B0E0 FF60C8F0 FF202060
battle_sprite wolf.qjx QJX4 wolf.png FF707078 FF909098 FFE0E0E0
battle_sprite wolfmane.qjx QJX4 wolfmane.png FF000000 FF000000 FF000000 FFC0C0D0
rm -rf "$battle_bodies_tmp"
unset battle_bodies_tmp

# The wolf (102) is its body with the mane over it.
printf '{"records": [{"id": 102, "name": "wolf.qjx", "links": [1020]},\n             {"id": 1020, "name": "wolfmane.qjx"}]}\n' \
  >"$OUT/data/BtBBExtra.json"
"$TOOLS/sprite" extras-build "$OUT/data/BtBBExtra.json" "$OUT/data/BtBBExtra.dat"
rm -f "$OUT/data/BtBBExtra.json"

# The wolf king's model, its entry in the battle object table (which makes unit 103 a model)
# and the sound of its bite: a short falling tone, 8-bit mono 11025 Hz.
"$TOOLS/tables" build "$SRC/battle/BtObject.json" "$OUT/data/BtObject.dat"
"$TOOLS/xmodel" "$SRC/battle/wolfking.txt" "$OUT/mesh/enemy/wolfking.x" tzip
battle_le() {
  local v=$1 n=$2 i
  for ((i = 0; i < n; ++i)); do printf "\\x$(printf %02x $(((v >> (8 * i)) & 255)))"; done
}
battle_bite_wav() {
  local n=2200 s=0 period high low
  {
    printf 'RIFF'; battle_le $((36 + n)) 4; printf 'WAVEfmt '; battle_le 16 4
    battle_le 1 2; battle_le 1 2; battle_le 11025 4; battle_le 11025 4; battle_le 1 2; battle_le 8 2
    printf 'data'; battle_le "$n" 4
    # Square waves whose period lengthens as the sound goes on, cut at n samples.
    while ((s < n)); do
      period=$((12 + s / 100))
      ((period > n - s)) && period=$((n - s))
      high=$((period / 2))
      low=$((period - high))
      ((high > 0)) && printf '\xb0%.0s' $(seq "$high")
      ((low > 0)) && printf '\x50%.0s' $(seq "$low")
      s=$((s + period))
    done
  } >"$1"
}
battle_bite_wav "$OUT/sound/sb021.wav"
