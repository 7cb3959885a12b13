# The web test: installs its browser driver (puppeteer-core, which drives the machine's
# chromium and downloads none) into WORKDIR once, then plays the page.
# -DNODE=... -DSOURCE_DIR=... -DSITE=... -DTOYFRONT=... -DPNGCHECK=... -DWORKDIR=...
set(driver ${WORKDIR}/driver)
file(MAKE_DIRECTORY ${driver})
foreach(f package.json package-lock.json page_test.mjs)
  file(COPY_FILE ${SOURCE_DIR}/tests/web/${f} ${driver}/${f} ONLY_IF_DIFFERENT)
endforeach()
if(NOT EXISTS ${driver}/node_modules/puppeteer-core OR
   ${SOURCE_DIR}/tests/web/package-lock.json IS_NEWER_THAN ${driver}/node_modules/.installed)
  execute_process(COMMAND npm ci --no-audit --no-fund --loglevel=error
                  WORKING_DIRECTORY ${driver} RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "npm ci failed (${rc})")
  endif()
  file(TOUCH ${driver}/node_modules/.installed)
endif()
if(NOT EXISTS ${SITE}/toyfront.wasm)
  message(FATAL_ERROR "no web build in ${SITE}: run scripts/web.sh")
endif()
execute_process(COMMAND ${NODE} ${driver}/page_test.mjs --site ${SITE} --toyfront ${TOYFRONT}
                        --pngcheck ${PNGCHECK} --script ${SOURCE_DIR}/tests/web/win_level.script
                        --seed 3 --work ${WORKDIR}/run
                RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the page test failed (${rc})")
endif()
