# The pictures, sounds and music of the demo's picture scene (script\pictures.scr, called by the
# start script): two backgrounds, a bell, a looping rain and a two-part piece of music.
"$TOOLS/storypics" "$OUT"
