# The page: toyfront.js and toyfront.wasm, the data folder and the font packed as
# toyfront.data, and index.html, all at the top of the build folder.
find_file(TOYFRONT_WEB_FONT DejaVuSans-Bold.ttf PATHS /usr/share/fonts/truetype/dejavu NO_DEFAULT_PATH
          NO_CMAKE_FIND_ROOT_PATH)
if(NOT TOYFRONT_WEB_FONT)
  message(FATAL_ERROR "The web build packs DejaVu Sans Bold (Debian: fonts-dejavu-core)")
endif()
# The page has no command line, so no simulator: its library is not built.
set_target_properties(toyfront_sim PROPERTIES EXCLUDE_FROM_ALL ON)
add_executable(toyfront src/app/WebMain.cpp)
target_link_libraries(toyfront PRIVATE toyfront_app)
set_target_properties(toyfront PROPERTIES SUFFIX ".js")
file(GLOB_RECURSE web_data CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/data/*)
set_property(TARGET toyfront APPEND PROPERTY LINK_DEPENDS ${web_data} ${TOYFRONT_WEB_FONT}
             ${CMAKE_CURRENT_SOURCE_DIR}/web/library_toyfront.js)
target_link_options(toyfront PRIVATE
  -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2
  -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=67108864
  -sENVIRONMENT=web
  -lidbfs.js
  # What SDL's inline JavaScript calls (web/library_toyfront.js).
  "SHELL:--js-library ${CMAKE_CURRENT_SOURCE_DIR}/web/library_toyfront.js"
  "-sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=['toyfront_sdl_needs']"
  "-sEXPORTED_RUNTIME_METHODS=['FS','ccall','UTF8ToString']"
  "-sEXPORTED_FUNCTIONS=['_main','_toyfront_dump','_toyfront_frame_stats']"
  "SHELL:--preload-file ${CMAKE_CURRENT_SOURCE_DIR}/data@/data"
  "SHELL:--preload-file ${TOYFRONT_WEB_FONT}@/data/fonts/DejaVuSans-Bold.ttf")
configure_file(web/index.html ${CMAKE_CURRENT_BINARY_DIR}/index.html COPYONLY)
