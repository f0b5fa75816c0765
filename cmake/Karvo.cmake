# Helpers shared by every folder's CMakeLists.

# The subsystem libraries, lowest layer first. A library links only libraries below it
# (scripts/check-layers.sh checks these lists and the includes); a lower layer reaches a higher
# one only through hooks the higher one installs at start-up.
set(KARVO_SUBSYSTEMS engine device sprite rules script field effects scene battle)
set(KARVO_DEPS_engine   platform_win32 platform_d3dx9 platform_automation)
set(KARVO_DEPS_device   engine platform_d3d9 platform_d3dx9 platform_dinput platform_dsound platform_acm platform_dshow platform_mci platform_gdi platform_ddraw)
set(KARVO_DEPS_sprite   engine device)
set(KARVO_DEPS_rules    engine)
set(KARVO_DEPS_script   engine device sprite rules)
set(KARVO_DEPS_field    engine device sprite rules script)
set(KARVO_DEPS_effects  engine device sprite rules script field)
set(KARVO_DEPS_scene    engine device sprite rules script field effects)
set(KARVO_DEPS_battle   engine device sprite rules script field effects scene)

# The folders of a library: the battle library holds the battle flow (battle/) and its
# presentation (battleview/), which call each other.
set(KARVO_DIRS_battle battle battleview)

# A library from every .cpp in its folders (recursively); static, or shared where the build
# asks for shared libraries (BUILD_SHARED_LIBS). Folders without sources become interface
# libraries so that dependents can name them already.
function(karvo_library name)
  set(srcs)
  foreach(dir ${ARGN})
    file(GLOB_RECURSE dir_srcs CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.c)
    list(APPEND srcs ${dir_srcs})
  endforeach()
  if(srcs)
    add_library(${name} ${srcs})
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
  set(dirs ${sub})
  if(KARVO_DIRS_${sub})
    set(dirs ${KARVO_DIRS_${sub}})
  endif()
  list(TRANSFORM dirs PREPEND ${PROJECT_SOURCE_DIR}/)
  karvo_library(${sub} ${dirs})
  if(KARVO_DEPS_${sub})
    target_link_libraries(${sub} ${KARVO_LIB_VISIBILITY} ${KARVO_DEPS_${sub}})
  endif()
endfunction()
