# cmake -DBUILD_DIR=<build> -DWORK_DIR=<scratch> -P install_check.cmake
# Installs the build into WORK_DIR/prefix and checks the layout; then runs the installed binary headless
# (three seconds of game time: start-up, then the play screen) on a song that exists only in the installed
# resources, so the run proves the binary found them beside its bin/ (and not in the source tree); and
# once more with ORVANE_ASSETS_DIR naming a folder.
file(REMOVE_RECURSE ${WORK_DIR})
set(prefix ${WORK_DIR}/prefix)
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix}
  RESULT_VARIABLE status OUTPUT_QUIET ERROR_VARIABLE errors)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cmake --install failed (${status}): ${errors}")
endif()

foreach(file bin/orvane share/orvane/assets/config.json share/orvane/assets/store.csv
             share/orvane/assets/Localization.csv share/applications/orvane.desktop
             share/icons/hicolor/192x192/apps/orvane.png)
  if(NOT EXISTS ${prefix}/${file})
    message(FATAL_ERROR "the installed tree has no ${file}")
  endif()
endforeach()
file(GLOB songs ${prefix}/share/orvane/assets/songs/*.json)
list(LENGTH songs songCount)
if(songCount LESS 1)
  message(FATAL_ERROR "no song was installed")
endif()
file(READ ${prefix}/share/applications/orvane.desktop entry)
foreach(line "[Desktop Entry]" "Type=Application" "Exec=orvane" "Icon=orvane")
  string(FIND "${entry}" "${line}" at)
  if(at LESS 0)
    message(FATAL_ERROR "the desktop entry lacks '${line}':\n${entry}")
  endif()
endforeach()

list(GET songs 0 song)
file(COPY_FILE ${song} ${prefix}/share/orvane/assets/songs/installedonly.json)
function(run_installed what)
  execute_process(
    COMMAND env -u ORVANE_SOURCE_DIR -u ORVANE_CONTENT_SERVER HOME=${WORK_DIR}/home XDG_DATA_HOME=${WORK_DIR}/xdg
      SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy ${ARGN}
      ${prefix}/bin/orvane --headless --seconds 3 --play installedonly --data-dir ${WORK_DIR}/data-${what}
    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE errors TIMEOUT 60)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "the installed game (${what}) exited with ${status}:\n${out}\n${errors}")
  endif()
  string(FIND "${out}" "NoPlayScreen" noPlay)
  if(NOT noPlay EQUAL -1)
    message(FATAL_ERROR "the installed game (${what}) never opened the song's play screen:\n${out}\n${errors}")
  endif()
  if(NOT EXISTS ${WORK_DIR}/data-${what}/lkh456)
    message(FATAL_ERROR "the installed game (${what}) saved no profile:\n${out}\n${errors}")
  endif()
endfunction()
run_installed(prefix)

# A folder named by ORVANE_ASSETS_DIR wins over the installed one.
file(COPY ${prefix}/share/orvane/assets/ DESTINATION ${WORK_DIR}/named)
file(RENAME ${prefix}/share/orvane/assets/songs/installedonly.json ${WORK_DIR}/moved.json)
run_installed(named ORVANE_ASSETS_DIR=${WORK_DIR}/named)
file(REMOVE_RECURSE ${WORK_DIR})
