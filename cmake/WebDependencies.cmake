# The web build's libraries, in place of Dependencies.cmake: SDL2 & co. and SQLite built by
# scripts/web-libs from Debian's sources, the header-only libraries copied from Debian's packages,
# all under build/web-deps/prefix. Targets carry the desktop build's names, so the layers' CMake
# files are the same for both builds.
set(TICTACTICS_WEB_PREFIX ${PROJECT_SOURCE_DIR}/build/web-deps/prefix CACHE PATH
  "Where scripts/web-libs installed the web build's libraries")
if(NOT EXISTS ${TICTACTICS_WEB_PREFIX}/lib/libSDL2.a)
  message(FATAL_ERROR "The web libraries are missing: run scripts/web-libs (make web does).")
endif()
list(APPEND CMAKE_FIND_ROOT_PATH ${TICTACTICS_WEB_PREFIX})
list(APPEND CMAKE_PREFIX_PATH ${TICTACTICS_WEB_PREFIX})

# The few C++20 library parts libc++ 13 lacks (<coroutine>, <stop_token>), for every target.
include_directories(BEFORE SYSTEM ${PROJECT_SOURCE_DIR}/src/compat/web)
include_directories(SYSTEM ${TICTACTICS_WEB_PREFIX}/include)
# Exceptions as wasm exceptions (smaller and faster than emulated ones). Wasm tail calls for the
# coroutines' symmetric transfer (clang 14 demands them there), but no other tail calls: clang 14
# turns calls that pass a by-value struct (a glm::vec3) into tail calls whose argument points into
# the frame just left, and a tween to a position then landed at the origin.
# USE_SDL=0: none of emscripten's own SDL (its headers would shadow ours; its port downloads).
add_compile_options(-fwasm-exceptions -mtail-call -fno-optimize-sibling-calls -sUSE_SDL=0)
add_link_options(-fwasm-exceptions -mtail-call -sUSE_SDL=0)

# Ours, not the port's configuration files in emscripten's sysroot.
foreach(lib SDL2 SDL2_image SDL2_ttf SDL2_mixer)
  set(${lib}_DIR ${TICTACTICS_WEB_PREFIX}/lib/cmake/${lib} CACHE PATH "" FORCE)
  find_package(${lib} CONFIG REQUIRED NO_DEFAULT_PATH PATHS ${TICTACTICS_WEB_PREFIX}/lib/cmake/${lib})
endforeach()
foreach(lib SDL2 SDL2_image SDL2_ttf SDL2_mixer)
  if(NOT TARGET ${lib}::${lib})
    add_library(${lib}::${lib} ALIAS ${lib}::${lib}-static)
  endif()
endforeach()

add_library(Threads::Threads INTERFACE IMPORTED)  # no threads without cross-origin isolation
add_library(glm::glm INTERFACE IMPORTED)
add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
add_library(fmt::fmt INTERFACE IMPORTED)
set_target_properties(fmt::fmt PROPERTIES INTERFACE_COMPILE_DEFINITIONS FMT_HEADER_ONLY)
add_library(spdlog::spdlog INTERFACE IMPORTED)
set_target_properties(spdlog::spdlog PROPERTIES
  INTERFACE_COMPILE_DEFINITIONS "SPDLOG_HEADER_ONLY;SPDLOG_FMT_EXTERNAL;SPDLOG_NO_THREAD_ID"
  INTERFACE_LINK_LIBRARIES fmt::fmt)
add_library(SQLite::SQLite3 STATIC IMPORTED)
set_target_properties(SQLite::SQLite3 PROPERTIES IMPORTED_LOCATION ${TICTACTICS_WEB_PREFIX}/lib/libsqlite3.a)
# qrcodegen's C++ library (the QR code of a friend's link), built by scripts/web-libs like SQLite.
add_library(PkgConfig::QRCODEGEN STATIC IMPORTED)
set_target_properties(PkgConfig::QRCODEGEN PROPERTIES IMPORTED_LOCATION ${TICTACTICS_WEB_PREFIX}/lib/libqrcodegencpp.a)
