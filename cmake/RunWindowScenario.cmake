# Plays a script in a real window on the window tests' virtual X display (XvfbDisplay.cmake,
# started by the test window.display_start), saves the last frame, and checks the picture shows
# a scene. Needs Mesa's software GL. The script drives the game, so the window does not mind
# other windows on the display: it takes no input and does not pause out of focus.
#   -DTOYFRONT=... -DPNGCHECK=... -DSCRIPT=... -DWORKDIR=... -DDISPLAY_STATE=...
include(${CMAKE_CURRENT_LIST_DIR}/XvfbDisplay.cmake)
toyfront_xvfb_use(${DISPLAY_STATE})
file(MAKE_DIRECTORY ${WORKDIR})
get_filename_component(name ${SCRIPT} NAME_WE)
set(png ${WORKDIR}/${name}.png)
set(db ${WORKDIR}/${name}.db)
file(REMOVE ${png} ${db} ${db}-wal ${db}-shm)
# Under the sanitizers: the GL driver is loaded at run time and unloaded at exit, and what it
# keeps cannot be traced back to a library, so leak reports are off for this run (the other
# sanitizer checks stay on; our own code's leaks are the headless tests' to catch).
if(DEFINED ENV{ASAN_OPTIONS})
  set(ENV{ASAN_OPTIONS} "$ENV{ASAN_OPTIONS}:detect_leaks=0")
else()
  set(ENV{ASAN_OPTIONS} "detect_leaks=0")
endif()
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env LIBGL_ALWAYS_SOFTWARE=1
          ${TOYFRONT} --script ${SCRIPT} --screenshot ${png} --prefs ${db} --frame-stats
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err
  TIMEOUT 240)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "window scenario ${name} failed (exit ${rc})\n${out}\n${err}")
endif()
message(STATUS "${out}")
# A script may say what parts of its picture must hold: lines "# pngcheck: OPTIONS".
file(STRINGS ${SCRIPT} checkLines REGEX "^# pngcheck: ")
set(checks)
foreach(line ${checkLines})
  string(REGEX REPLACE "^# pngcheck: " "" line "${line}")
  separate_arguments(lineArgs UNIX_COMMAND "${line}")
  list(APPEND checks ${lineArgs})
endforeach()
execute_process(COMMAND ${PNGCHECK} ${png} ${checks} RESULT_VARIABLE rc OUTPUT_VARIABLE out
                ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "window scenario ${name}: the screenshot is not a scene\n${out}\n${err}")
endif()
message(STATUS "${out}")
