#!/usr/bin/env bash
# Checks the layering of the subsystem libraries, lowest first:
#   platform, engine, device, sprite, rules, script, field, effects, scene, battle, app
# (resources/ holds the engine's dialog templates; battleview/ is the battle's presentation and
# shares its layer). A source may include headers of its own layer and of layers below it, and
# cmake/Karvo.cmake may list as a library's dependencies only libraries below it, which also
# keeps the link graph free of cycles. A higher layer reaches a lower one's callers only through
# hooks it installs at start-up. Exits non-zero and names every offence.
set -u
cd "$(dirname "$0")/.."

rank() {
  case "$1" in
    platform|platform_*) echo 0 ;;
    engine|resources) echo 1 ;;
    device) echo 2 ;;
    sprite) echo 3 ;;
    rules) echo 4 ;;
    script) echo 5 ;;
    field) echo 6 ;;
    effects) echo 7 ;;
    scene) echo 8 ;;
    battle|battleview) echo 9 ;;
    app) echo 10 ;;
    *) echo "" ;;
  esac
}

bad=0
for layer in platform engine resources device sprite rules script field effects scene battle battleview app; do
  [ -d "$layer" ] || continue
  own=$(rank "$layer")
  while IFS= read -r hit; do
    file=${hit%%:*}
    inc=$(printf '%s' "$hit" | sed -n 's/.*#[[:space:]]*include[[:space:]]*"\([^"/]*\)\/.*/\1/p')
    [ -n "$inc" ] || continue
    r=$(rank "$inc")
    [ -n "$r" ] || continue
    if [ "$r" -gt "$own" ]; then
      echo "layering: $file ($layer) includes a header of $inc, a layer above it: ${hit#*:}"
      bad=1
    fi
  done < <(grep -rnE --include='*.h' --include='*.cpp' --include='*.c' '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$layer" \
             | sed 's/^\([^:]*\):[0-9]*:/\1:/')
done

# Dependency lists: set(KARVO_DEPS_<lib> <deps...>) in cmake/Karvo.cmake.
while read -r lib deps; do
  own=$(rank "$lib")
  if [ -z "$own" ]; then
    echo "layering: cmake/Karvo.cmake lists dependencies of $lib, which has no layer"
    bad=1
    continue
  fi
  for d in $deps; do
    r=$(rank "$d")
    [ -n "$r" ] || continue
    if [ "$r" -ge "$own" ]; then
      echo "layering: cmake/Karvo.cmake: $lib links $d, which is not below it"
      bad=1
    fi
  done
done < <(sed -n 's/^[[:space:]]*set(KARVO_DEPS_\([a-z_]*\)[[:space:]]*\([^)]*\)).*/\1 \2/p' cmake/Karvo.cmake)

[ "$bad" -eq 0 ] && echo "layering: ok"
exit "$bad"
