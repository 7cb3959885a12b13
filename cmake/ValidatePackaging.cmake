# Checks the desktop entry and the AppStream metainfo with the distribution's validators, and
# that the metainfo's newest release is this version.
#   -DSOURCE_DIR=... -DAPP_ID=... -DVERSION=...
find_program(APPSTREAMCLI appstreamcli)
find_program(DESKTOP_FILE_VALIDATE desktop-file-validate)
if(NOT APPSTREAMCLI OR NOT DESKTOP_FILE_VALIDATE)
  message(FATAL_ERROR "packaging test: install appstream and desktop-file-utils "
                      "(scripts/deps.sh lists them)")
endif()
set(metainfo ${SOURCE_DIR}/packaging/${APP_ID}.metainfo.xml)
set(desktop ${SOURCE_DIR}/packaging/${APP_ID}.desktop)
execute_process(COMMAND ${APPSTREAMCLI} validate --no-net ${metainfo}
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "appstreamcli rejects ${metainfo}\n${out}\n${err}")
endif()
execute_process(COMMAND ${DESKTOP_FILE_VALIDATE} ${desktop}
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0 OR NOT "${out}${err}" STREQUAL "")
  message(FATAL_ERROR "desktop-file-validate rejects ${desktop}\n${out}\n${err}")
endif()
file(READ ${metainfo} xml)
string(REGEX MATCH "<release version=\"([^\"]*)\"" first "${xml}")
if(NOT CMAKE_MATCH_1 STREQUAL VERSION)
  message(FATAL_ERROR "the metainfo's newest release is '${CMAKE_MATCH_1}', the project is ${VERSION}")
endif()
