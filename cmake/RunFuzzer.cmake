# Runs one fuzz target over its seeds for a fixed number of inputs, from a fresh work corpus so
# that every run repeats; fails on any crash, leak or timeout the fuzzer reports.
file(REMOVE_RECURSE ${WORKDIR})
file(MAKE_DIRECTORY ${WORKDIR}/corpus ${WORKDIR}/artifacts)
if(SHIPPED)
  file(COPY ${SHIPPED} DESTINATION ${WORKDIR}/corpus)
endif()
execute_process(COMMAND ${FUZZER} -runs=${RUNS} -seed=1 -timeout=10 -rss_limit_mb=2048
                        -artifact_prefix=${WORKDIR}/artifacts/ ${WORKDIR}/corpus ${SEEDS}
                WORKING_DIRECTORY ${WORKDIR}
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "fuzz target ${NAME} failed (exit ${rc})\n${out}\n${err}")
endif()
string(REGEX MATCH "Done [0-9]+ runs in [0-9]+ second" done "${err}")
message(STATUS "${NAME}: ${done}")
