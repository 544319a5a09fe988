# The browser build's libraries: static WebAssembly libraries built by scripts/web/deps.sh from
# Debian's source packages into ORVANE_WEB_DEPS (include/ and lib/), under the same target names the
# desktop build gets from the system's packages.
set(ORVANE_WEB_DEPS "${PROJECT_SOURCE_DIR}/build/web-deps/prefix" CACHE PATH "Prefix of the browser build's libraries")
if(NOT EXISTS "${ORVANE_WEB_DEPS}/lib/libSDL2.a")
  message(FATAL_ERROR "The browser build's libraries are missing from ${ORVANE_WEB_DEPS}: run scripts/web/deps.sh (make web does)")
endif()

# Every object shares the page's memory with the worker threads, and throws across the engine.
add_compile_options(-pthread -fexceptions -mtail-call)
# clang 14 finds the coroutine support only in the experimental header there (engine/coroutine.h).
add_compile_options(-Wno-deprecated-experimental-coroutine)
add_link_options(-pthread -fexceptions -mtail-call)

function(orvane_web_library target)
  cmake_parse_arguments(ARG "" "" "LIBS;INCLUDES;DEPS" ${ARGN})
  add_library(${target} INTERFACE IMPORTED GLOBAL)
  set(libs)
  foreach(lib IN LISTS ARG_LIBS)
    list(APPEND libs "${ORVANE_WEB_DEPS}/lib/lib${lib}.a")
  endforeach()
  set(includes "${ORVANE_WEB_DEPS}/include")
  foreach(dir IN LISTS ARG_INCLUDES)
    list(APPEND includes "${ORVANE_WEB_DEPS}/include/${dir}")
  endforeach()
  set_target_properties(${target} PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "${includes}"
    INTERFACE_LINK_LIBRARIES "${libs};${ARG_DEPS}")
endfunction()

add_library(Threads::Threads INTERFACE IMPORTED GLOBAL)
orvane_web_library(nlohmann_json::nlohmann_json)
orvane_web_library(pugixml::pugixml LIBS pugixml)
orvane_web_library(OpenSSL::Crypto LIBS crypto)
orvane_web_library(PkgConfig::SDL2 LIBS SDL2 INCLUDES SDL2)
orvane_web_library(PkgConfig::FREETYPE LIBS harfbuzz freetype INCLUDES freetype2 harfbuzz)
orvane_web_library(PkgConfig::SDL2_TTF LIBS SDL2_ttf INCLUDES SDL2 DEPS PkgConfig::FREETYPE PkgConfig::SDL2)
orvane_web_library(PkgConfig::SDL2_IMAGE LIBS SDL2_image INCLUDES SDL2 DEPS PkgConfig::SDL2)
orvane_web_library(PkgConfig::VORBIS LIBS vorbisfile vorbisenc vorbis ogg)
