# Builds the Debian package from this build tree, unpacks it into a scratch root and plays
# from there with nothing of the build or source tree to fall back on.
#   -DBUILD_DIR=... -DSOURCE_DIR=... -DWORKDIR=... -DVERSION=... -DAPP_ID=...
get_filename_component(cmake_bin ${CMAKE_COMMAND} DIRECTORY)
set(CPACK ${cmake_bin}/cpack)
find_program(DPKG_DEB dpkg-deb)
if(NOT DPKG_DEB)
  message(FATAL_ERROR "package test: dpkg-deb not found")
endif()
file(REMOVE_RECURSE ${WORKDIR})
file(MAKE_DIRECTORY ${WORKDIR})

execute_process(COMMAND ${CPACK} -G DEB --config ${BUILD_DIR}/CPackConfig.cmake -B ${WORKDIR}/out
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
file(GLOB debs ${WORKDIR}/out/*.deb)
list(LENGTH debs count)
if(NOT rc EQUAL 0 OR NOT count EQUAL 1)
  message(FATAL_ERROR "cpack failed (exit ${rc}, ${count} packages)\n${out}\n${err}")
endif()

execute_process(COMMAND ${DPKG_DEB} -f ${debs} Depends OUTPUT_VARIABLE depends)
foreach(dependency fonts-dejavu-core libsdl2-2.0-0 libsdl2-mixer-2.0-0 libsdl2-ttf-2.0-0
                   libbullet libsqlite3-0)
  string(FIND "${depends}" "${dependency}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the package does not depend on ${dependency}: ${depends}")
  endif()
endforeach()

set(root ${WORKDIR}/root)
execute_process(COMMAND ${DPKG_DEB} -x ${debs} ${root} RESULT_VARIABLE rc ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "dpkg-deb -x failed: ${err}")
endif()
foreach(file usr/bin/toyfront usr/share/toyfront/levels.json usr/share/man/man6/toyfront.6
             usr/libexec/toyfront/toyfront-desktop usr/share/doc/toyfront/copyright usr/share/applications/${APP_ID}.desktop
             usr/share/metainfo/${APP_ID}.metainfo.xml
             usr/share/icons/hicolor/48x48/apps/${APP_ID}.png
             usr/share/icons/hicolor/256x256/apps/${APP_ID}.png)
  if(NOT EXISTS ${root}/${file})
    message(FATAL_ERROR "the package has no ${file}")
  endif()
endforeach()
if(EXISTS ${root}/usr/share/toyfront/fonts)
  message(FATAL_ERROR "the package carries a font copy; it depends on fonts-dejavu-core instead")
endif()

# Run from the scratch root as an installed program: no data override, no font override, the
# working directory outside both trees.
set(run ${CMAKE_COMMAND} -E env --unset=TOYFRONT_DATA --unset=TOYFRONT_FONT ${root}/usr/bin/toyfront)
execute_process(COMMAND ${run} --version WORKING_DIRECTORY ${WORKDIR}
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0 OR NOT out STREQUAL "toyfront ${VERSION}\n")
  message(FATAL_ERROR "toyfront --version from the package: exit ${rc}\n${out}\n${err}")
endif()
set(script ${SOURCE_DIR}/tests/scenarios/first_level.script)
execute_process(COMMAND ${run} script ${script} --prefs ${WORKDIR}/first.db
                WORKING_DIRECTORY ${WORKDIR} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "first level from the package failed (exit ${rc})\n${out}\n${err}")
endif()

# A window's script goes to the desktop program, which finds its data from its own folder: it
# stops at the missing script, before it would open a window.
execute_process(COMMAND ${run} --script ${WORKDIR}/missing.script --screenshot ${WORKDIR}/shot.png
                WORKING_DIRECTORY ${WORKDIR} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
string(FIND "${err}" "missing.script" named)
string(FIND "${err}" "not installed" lost)
if(rc EQUAL 0 OR named EQUAL -1 OR NOT lost EQUAL -1)
  message(FATAL_ERROR "the packaged desktop program did not take the window's script (exit ${rc})\n${err}")
endif()

# The run above used the package's data and nothing else: without one of its files it stops.
file(REMOVE ${root}/usr/share/toyfront/levels.json)
execute_process(COMMAND ${run} script ${script} --prefs ${WORKDIR}/second.db
                WORKING_DIRECTORY ${WORKDIR} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
string(FIND "${err}" "levels.json" named)
if(rc EQUAL 0 OR named EQUAL -1)
  message(FATAL_ERROR "the packaged game played without its levels.json (exit ${rc})\n${err}")
endif()
