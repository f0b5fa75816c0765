#!/usr/bin/env bash
# Builds the fuzz targets' seeds and game data with the project's own tools:
#   make_corpus.sh SOURCE_DIR BUILD_DIR OUT_DIR
# OUT_DIR/game      the game data that targets copy into their program folder: the demo and
#                   fuzz scripts assembled, the demo tables built, the sprite seeds' pictures
# OUT_DIR/corpus/T  the seeds of target T
set -euo pipefail
SRC=$(cd "$1" && pwd)
BUILD=$(cd "$2" && pwd)
mkdir -p "$3"
OUT=$(cd "$3" && pwd)
TOOLS=$BUILD/tools
SEEDS=$SRC/fuzz/seeds
# The tools of a fuzz build carry the sanitizers; their leaks at exit are not the point here.
export ASAN_OPTIONS=detect_leaks=0
export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy LIBGL_ALWAYS_SOFTWARE=1

GAME=$OUT/game
CORPUS=$OUT/corpus
WORK=$OUT/.corpus-work
rm -rf "$GAME" "$CORPUS" "$WORK"
mkdir -p "$GAME/script" "$GAME/data" "$GAME/sprite" "$CORPUS" "$WORK"
seeds() { mkdir -p "$CORPUS/$1" && echo "$CORPUS/$1"; }

# Scripts: the demo game's and the fuzz scripts (frames of the state seeds, label shapes).
for src in "$SRC"/tools/demo/scripts/*.txt "$SEEDS"/scripts/*.txt; do
  "$TOOLS/scrasm" asm "$src" "$GAME/script/$(basename "$src" .txt).scr"
done
cp "$GAME"/script/*.scr "$(seeds script_file)/"

# The title's data: the demo's layout and names files and a fresh flags file.
for page in tmain tgallery; do
  "$TOOLS/titledata" layout "$SRC/tools/demo/title/$page.json" "$(seeds title_data)/$page.dat"
done
"$TOOLS/titledata" names "$SRC/tools/demo/title/tiName.json" "$(seeds title_data)/tiName.dat"
"$TOOLS/titledata" flags "$SRC/tools/demo/title/flags.json" "$(seeds title_data)/save99.dat"

# Game-data tables of the demo game.
"$TOOLS/tables" build-dir "$SRC/tools/demo/tables" "$GAME/data" >/dev/null
cp "$GAME"/data/*.dat "$(seeds tables)/"

# Battle group files: the demo game's and the shapes kept with the sources (groups without
# enemy lines, a header at the end), written by the tables tool.
cp "$GAME"/data/BtG[0-9]*.dat "$(seeds battle_group_file)/"
for json in "$SEEDS"/groups/*.json; do
  "$TOOLS/tables" build "$json" "$CORPUS/battle_group_file/$(basename "$json" .json).dat"
done

# Sprite files of every version, with the pictures they name.
for json in "$SEEDS"/sprites/*.json; do
  name=$(basename "$json" .json)
  mkdir -p "$WORK/sprite/$name"
  "$TOOLS/sprite" build "$json" "$WORK/sprite/$name/$name.qja"
  cp "$WORK/sprite/$name/$name.qja" "$(seeds sprite_file)/"
  cp "$WORK/sprite/$name/$name.qja" "$(seeds isprite)/"
  find "$WORK/sprite/$name" -name '*.png' -exec cp {} "$GAME/sprite/" \;
done

# The demo game's sprites (a player character with "@CLOTH" rules, a cursor, a story
# character): billboard and screen sprite seeds.
for json in "$SRC"/tools/demo/sprites/*.json; do
  name=$(basename "$json" .json)
  if grep -q '"records"' "$json"; then  # an extra-sprite database, not a sprite
    mkdir -p "$CORPUS/bill_extra"
    "$TOOLS/sprite" extras-build "$json" "$CORPUS/bill_extra/demo_$name.dat" >/dev/null
    continue
  fi
  mkdir -p "$WORK/sprite/demo_$name"
  "$TOOLS/sprite" build "$json" "$WORK/sprite/demo_$name/$name.qja"
  cp "$WORK/sprite/demo_$name/$name.qja" "$(seeds billboard)/demo_$name.qja"
  cp "$WORK/sprite/demo_$name/$name.qja" "$(seeds isprite)/demo_$name.qja"
  find "$WORK/sprite/demo_$name" -name '*.png' -exec cp {} "$GAME/sprite/" \;
done
cp "$CORPUS"/sprite_file/*.qja "$(seeds billboard)/"

# Extra-sprite databases, written by the sprite tool from descriptions kept with the sources.
for json in "$SEEDS"/extras/*.json; do
  "$TOOLS/sprite" extras-build "$json" "$(seeds bill_extra)/$(basename "$json" .json).dat" >/dev/null
done

# Pictures of the demo game's own tools (the cursor strip, the menu frames).
"$TOOLS/cursorart" "$(seeds image)/cursor.png"
mkdir -p "$WORK/frames"
"$TOOLS/frameart" "$WORK/frames"
cp "$WORK"/frames/frame0.png "$WORK"/frames/baloon.png "$CORPUS/image/"
cp "$CORPUS"/image/*.png "$(seeds image_info)/"

# X files: the demo models in the four forms.
for src in "$SRC"/tools/demo/models/*/*.txt; do
  name=$(basename "$src" .txt)
  for form in text bin tzip bzip; do
    "$TOOLS/xmodel" "$src" "$(seeds xfile_mesh)/${name}_$form.x" "$form" >/dev/null
    cp "$CORPUS/xfile_mesh/${name}_$form.x" "$(seeds xfile_object)/"
  done
done

# Collision meshes: the demo map's ground in the four forms, and the seed maker's floors.
cp "$CORPUS"/xfile_mesh/plazaway_*.x "$(seeds collision)/"

# Whole field maps: the demo map's model in the four forms, read beside the demo map's
# material and environment files and textures, which the game data keeps under the map name
# the target loads. The environment goes without its title (the title's font, made on every
# load, would take most of each input's time; the environment target reads titles).
cp "$CORPUS"/xfile_mesh/plaza_*.x "$(seeds field_map)/"
mkdir -p "$GAME/mesh/map"
cp "$SRC/tools/demo/fieldmap/plaza.txt" "$GAME/mesh/map/fuzz.txt"
grep -v '^@title' "$SRC/tools/demo/fieldmap/plaza_env.txt" >"$GAME/mesh/map/fuzz_env.txt"
"$TOOLS/maptex" "$GAME/mesh/map" >/dev/null

# Field description files: written as text, kept with the sources, and the demo map's.
cp "$SEEDS"/field/env_*.txt "$SRC"/tools/demo/fieldmap/*_env.txt "$(seeds field_env)/"
cp "$SEEDS"/field/material_*.txt "$(seeds field_material)/"
for f in "$SRC"/tools/demo/fieldmap/*.txt; do
  case $f in *_env.txt) ;; *) cp "$f" "$CORPUS/field_material/" ;; esac
done

# Movies: a few frames each, every container and codec pair the game meets.
"$TOOLS/moviegen" "$(seeds movie)/mpeg4_pcm.avi" --size 32x24 --fps 4 --seconds 1 --rate 8000 >/dev/null
"$TOOLS/moviegen" "$CORPUS/movie/mjpeg_mp2.avi" --size 32x24 --fps 4 --seconds 1 --video mjpeg \
  --audio mp2 --rate 22050 --channels 1 >/dev/null
"$TOOLS/moviegen" "$CORPUS/movie/mpeg4_silent.avi" --size 48x32 --fps 2 --seconds 1 --audio none >/dev/null

# The developer's variable list ("script\variable.txt"): lists kept with the sources, one naming
# the demo game's variables.
cp "$SEEDS"/variables/*.txt "$(seeds variable_list)/"

# Everything the seed maker writes with the game's writers and the test builders, then packs of
# the game data (the seed maker's party and script seeds read it first).
"$BUILD/fuzz/make_seeds" "$GAME" "$CORPUS" >/dev/null
mkdir -p "$(seeds pack)"
"$TOOLS/pack" build "$CORPUS/pack/scripts.dat" "$GAME/script" >/dev/null
mkdir -p "$WORK/packed/sprite/deeper" "$WORK/packed/data"
cp "$GAME"/sprite/*.png "$WORK/packed/sprite/deeper/"
cp "$GAME"/data/BtText.dat "$GAME"/data/BtBalancer.dat "$WORK/packed/data/"
"$TOOLS/pack" build "$CORPUS/pack/folders.dat" "$WORK/packed" >/dev/null

# A voice as the demo makes its voices: Layer III frames that borrow from the frames before
# them (the sound loader hands the converter such a file without its first frame's header).
"$TOOLS/storyart" voice "$(seeds sound)/voice.mp3" 260 2

# Music streams past their header: short pieces of the demo's sound tool and the seed maker's
# sounds (the log's seeds are the seed maker's too: the program's own log as it writes it).
"$TOOLS/storyart" blip "$(seeds music_stream)/blip_short.wav" 300 900 0.03
"$TOOLS/storyart" blip "$CORPUS/music_stream/blip.wav" 900 300 0.12
cp "$CORPUS"/sound/*.wav "$CORPUS/music_stream/"

rm -rf "$WORK"
echo "fuzz corpus: $(find "$CORPUS" -type f | wc -l) seeds for $(ls "$CORPUS" | wc -l) targets"
