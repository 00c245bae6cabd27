# Each layer of src/ has its own include root in the build tree: a folder holding one link to the
# layer's sources, so "rules/GameState.h" is found only by a target that links rules (or a target that
# links it), and an include across the layers of the design notes fails to compile. The spelling of
# every include stays "<layer>/<file>".
set(TICTACTICS_LAYER_ROOTS ${CMAKE_BINARY_DIR}/layers)

# tictactics_layer(<target> <layer>): <target> holds src/<layer> and shows it to whoever links it.
function(tictactics_layer target layer)
  set(root ${TICTACTICS_LAYER_ROOTS}/${layer})
  file(MAKE_DIRECTORY ${root})
  if(NOT IS_SYMLINK ${root}/${layer})
    file(CREATE_LINK ${PROJECT_SOURCE_DIR}/src/${layer} ${root}/${layer} SYMBOLIC)
  endif()
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    target_include_directories(${target} INTERFACE ${root})
  else()
    target_include_directories(${target} PUBLIC ${root})
  endif()
endfunction()
