# Game-data tables and the balance record: every tables/<Name>.json becomes data/<Name>.dat.
"$TOOLS/tables" build-dir "$SRC/tables" "$OUT/data"
