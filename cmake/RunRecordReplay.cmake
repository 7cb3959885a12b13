# Records a play in a real window on a virtual X display, driven by xdotool, and replays the
# recording headless to the same final state (tests/window/record_replay.sh). Needs xvfb-run
# (package xvfb), xdotool and Mesa's software GL.
#   -DTOYFRONT=... -DSCRIPT=... -DWORKDIR=...
find_program(XVFB_RUN xvfb-run)
find_program(XDOTOOL xdotool)
if(NOT XVFB_RUN OR NOT XDOTOOL)
  message(FATAL_ERROR "record test: xvfb-run or xdotool not found; install the packages xvfb, "
                      "xauth and xdotool (scripts/deps.sh lists them)")
endif()
# As for the window scenarios: the GL driver's leaks cannot be told from ours.
if(DEFINED ENV{ASAN_OPTIONS})
  set(ENV{ASAN_OPTIONS} "$ENV{ASAN_OPTIONS}:detect_leaks=0")
else()
  set(ENV{ASAN_OPTIONS} "detect_leaks=0")
endif()
execute_process(
  COMMAND ${XVFB_RUN} -a -s "-screen 0 1280x1024x24" bash ${SCRIPT} ${TOYFRONT} ${WORKDIR}
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err
  TIMEOUT 240)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "record and replay failed (exit ${rc})\n${out}\n${err}")
endif()
message(STATUS "${out}")
