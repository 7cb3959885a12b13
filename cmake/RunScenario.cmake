# Plays one scenario script with a fresh store; fails when the script fails.
file(MAKE_DIRECTORY ${WORKDIR})
get_filename_component(name ${SCRIPT} NAME_WE)
file(REMOVE ${WORKDIR}/${name}.db ${WORKDIR}/${name}.db-wal ${WORKDIR}/${name}.db-shm)
execute_process(COMMAND ${TOYFRONT} script ${SCRIPT} --prefs ${WORKDIR}/${name}.db
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "scenario ${name} failed (exit ${rc})\n${out}\n${err}")
endif()
