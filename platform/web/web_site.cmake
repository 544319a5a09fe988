# The browser build's page, included from app/ (it links the game's libraries): the game as
# orvane.js + orvane.wasm with its packaged resources in orvane.data, and the page around it, all in
# build/web/site.
set(ORVANE_SITE ${CMAKE_BINARY_DIR}/site)
set(WEB ${PROJECT_SOURCE_DIR}/platform/web)

# Fonts for the fourteen languages at the paths the game looks in: Noto Sans (Latin, Cyrillic), Arabic,
# the start-up screen's display face, and a subset of the CJK collection holding every letter of the
# game's own texts (the whole collection is 19 MB).
set(NOTO /usr/share/fonts/truetype/noto)
set(CJK_SOURCE /usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc)
set(CJK_SUBSET ${CMAKE_BINARY_DIR}/fonts/NotoSansCJK-Regular.ttc)
file(GLOB_RECURSE ORVANE_TEXT_ASSETS CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/assets/*.csv ${PROJECT_SOURCE_DIR}/assets/*.json)
add_custom_command(OUTPUT ${CJK_SUBSET}
  COMMAND /usr/bin/python3 ${PROJECT_SOURCE_DIR}/scripts/web/cjk_subset.py ${CJK_SOURCE} ${CJK_SUBSET} ${PROJECT_SOURCE_DIR}/assets
  DEPENDS ${PROJECT_SOURCE_DIR}/scripts/web/cjk_subset.py ${ORVANE_TEXT_ASSETS}
  COMMENT "Subsetting the CJK font to the game's texts")
add_custom_target(orvane_web_fonts DEPENDS ${CJK_SUBSET})

# The page's sound runs at 44.1 kHz (page.js): the 48 kHz key samples stay out.
set(PRELOAD "SHELL:--preload-file ${PROJECT_SOURCE_DIR}/assets@/assets"
  "SHELL:--exclude-file ${PROJECT_SOURCE_DIR}/assets/Audio/PianoKeysMp3_48000Hz.bytes")
foreach(font NotoSans-Regular.ttf NotoSans-Bold.ttf NotoSansArabic-Regular.ttf NotoSansDisplay-Bold.ttf)
  if(EXISTS ${NOTO}/${font})
    list(APPEND PRELOAD "SHELL:--preload-file ${NOTO}/${font}@${NOTO}/${font}")
  endif()
endforeach()
list(APPEND PRELOAD "SHELL:--preload-file ${CJK_SUBSET}@${CJK_SOURCE}")

add_executable(orvane ${PROJECT_SOURCE_DIR}/app/web_main.cpp)
add_dependencies(orvane orvane_web_fonts)
target_link_libraries(orvane PRIVATE orvane_options orvane_app orvane_platform_sdl orvane_platform_audio
  orvane_platform_web)
set_target_properties(orvane PROPERTIES SUFFIX ".js" RUNTIME_OUTPUT_DIRECTORY ${ORVANE_SITE})
target_compile_options(orvane PRIVATE -Wno-dollar-in-identifier-extension)  # EM_ASM's $0, $1
target_link_options(orvane PRIVATE
  -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=268435456 -sPTHREAD_POOL_SIZE=4 -sFETCH=1 -lidbfs.js
  -sENVIRONMENT=web,worker
  "-sEXPORTED_FUNCTIONS=_main,_orvane_summary,_malloc,_free"
  "-sEXPORTED_RUNTIME_METHODS=ccall"
  "SHELL:--pre-js ${WEB}/page.js"
  "SHELL:--js-library ${WEB}/page_library.js"
  ${PRELOAD})
set_property(TARGET orvane APPEND PROPERTY LINK_DEPENDS ${WEB}/page.js ${WEB}/page_library.js ${CJK_SUBSET} ${ORVANE_TEXT_ASSETS})

# The page: index.html, the web app manifest, its icon and the service worker, whose cache is named
# after the build's files so that a new build replaces the old one.
add_custom_command(TARGET orvane POST_BUILD
  COMMAND ${CMAKE_COMMAND} -DSITE=${ORVANE_SITE} -DWEB=${WEB}
    -DICON=${PROJECT_SOURCE_DIR}/android/app/src/main/res/mipmap-xxxhdpi/ic_launcher.png
    -P ${WEB}/make_site.cmake
  VERBATIM)
