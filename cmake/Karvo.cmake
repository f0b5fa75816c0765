# Helpers shared by every folder's CMakeLists.

# Per-subsystem link dependencies. A subsystem library links the ones listed here.
set(KARVO_DEPS_engine   platform_win32 platform_d3dx9 platform_automation)
set(KARVO_DEPS_device   engine platform_d3d9 platform_d3dx9 platform_dinput platform_dsound platform_acm platform_dshow platform_mci platform_gdi platform_ddraw)
set(KARVO_DEPS_sprite   engine device)
# The script's game reset ends the field and the battle, which run scripts in turn: the three
# static libraries depend on each other (CMake repeats them on the link line).
set(KARVO_DEPS_script   engine device sprite rules field battle)
set(KARVO_DEPS_rules    engine)
set(KARVO_DEPS_field    engine device sprite script rules effects)
set(KARVO_DEPS_battle   engine device sprite script rules field)
set(KARVO_DEPS_battleview engine device sprite rules battle)
set(KARVO_DEPS_effects  engine device sprite battle battleview)
# The scene base, views and state blocks live in engine/scene but draw through the device, the
# billboards, the field map and the effects, so they form a library of their own.
set(KARVO_DEPS_engine_scene engine device sprite field effects)

# A static library from every .cpp in a folder (recursively). Folders without sources
# become interface libraries so that dependents can name them already.
function(karvo_library name dir)
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.c)
  # engine/scene is the library engine_scene, not part of engine.
  if(name STREQUAL "engine")
    list(FILTER srcs EXCLUDE REGEX "/engine/scene/")
  endif()
  if(srcs)
    add_library(${name} STATIC ${srcs})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    set(vis PUBLIC)
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
    set(vis INTERFACE)
  endif()
  set(KARVO_LIB_VISIBILITY ${vis} PARENT_SCOPE)
endfunction()

function(karvo_subsystem sub)
  set(dir ${sub})
  if(sub STREQUAL "engine_scene")
    set(dir engine/scene)
  endif()
  karvo_library(${sub} ${PROJECT_SOURCE_DIR}/${dir})
  if(KARVO_DEPS_${sub})
    target_link_libraries(${sub} ${KARVO_LIB_VISIBILITY} ${KARVO_DEPS_${sub}})
  endif()
endfunction()
