# Shared target settings.
#   orvane_library(NAME SOURCES ... [PUBLIC_DEPS ...] [PRIVATE_DEPS ...])  -> target orvane_NAME
#   orvane_test(NAME SOURCES ... DEPS ...)                                -> gtest executable, registered with ctest
#   orvane_bench(NAME SOURCES ... DEPS ...)                               -> Google Benchmark executable

add_library(orvane_options INTERFACE)
target_compile_options(orvane_options INTERFACE -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor
  -Wno-missing-field-initializers)
if(ORVANE_WERROR)
  target_compile_options(orvane_options INTERFACE -Werror)
  # g++ 12 at -O3 reports overlaps and dangling pointers inside std::string and inlined calls that are not
  # there; they stay warnings in optimised builds instead of stopping them.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    target_compile_options(orvane_options INTERFACE
      $<$<CONFIG:Release>:-Wno-error=restrict -Wno-error=dangling-pointer>)
  endif()
endif()
if(ORVANE_SANITIZE)
  target_compile_options(orvane_options INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer
    -fno-sanitize-recover=undefined)
  target_link_options(orvane_options INTERFACE -fsanitize=address,undefined)
endif()

# Include walls. Headers are named from the tree's root ("engine/world.h", "platform/sdl/sdl_graphics.h"),
# but a library does not see the whole tree: each library gets an include root of its own that holds
# only its folder (a link to it), and it sees another library's folder only by linking that library. A
# header of a library that is not declared therefore fails to build. Programs outside the libraries
# (tests, benchmarks, fuzzers, tools) link orvane_tree, which sees the whole tree.
add_library(orvane_tree INTERFACE)
target_include_directories(orvane_tree INTERFACE ${PROJECT_SOURCE_DIR})

# The include root of the library in `folder` ("ui", "platform/sdl"), made once at configure time.
function(orvane_include_root name folder out)
  set(root ${PROJECT_BINARY_DIR}/include-roots/${name})
  get_filename_component(parent ${root}/${folder} DIRECTORY)
  file(MAKE_DIRECTORY ${parent})
  if(NOT EXISTS ${root}/${folder})
    file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${folder} ${root}/${folder} SYMBOLIC)
  endif()
  set(${out} ${root} PARENT_SCOPE)
endfunction()

# orvane_NAME from the sources in this folder; NAME "platform_sdl" lives in platform/sdl.
function(orvane_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;PUBLIC_DEPS;PRIVATE_DEPS" ${ARGN})
  add_library(orvane_${name} STATIC ${ARG_SOURCES})
  file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  orvane_include_root(${name} ${folder} root)
  target_include_directories(orvane_${name} PUBLIC ${root})
  target_link_libraries(orvane_${name} PUBLIC orvane_options ${ARG_PUBLIC_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
endfunction()

if(NOT EMSCRIPTEN)
add_library(orvane_test_main OBJECT ${CMAKE_CURRENT_LIST_DIR}/test_main.cpp)
target_link_libraries(orvane_test_main PRIVATE orvane_options orvane_tree GTest::gtest)
target_compile_definitions(orvane_test_main PRIVATE ORVANE_TEST_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
endif()

function(orvane_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES} $<TARGET_OBJECTS:orvane_test_main>)
  target_link_libraries(${name} PRIVATE orvane_options orvane_tree ${ARG_DEPS} GTest::gtest GTest::gmock ${CMAKE_DL_LIBS})
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60)
endfunction()

function(orvane_bench name)
  if(NOT ORVANE_BENCH)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE orvane_options orvane_tree ${ARG_DEPS} benchmark::benchmark)
endfunction()
