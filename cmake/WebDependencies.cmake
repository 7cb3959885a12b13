# The browser build's libraries, built by scripts/web.sh into TOYFRONT_WEB_DEPS from Debian's
# sources. They take the names of the desktop build's targets, so that the libraries above link
# the same way; what a browser has no use for (curl, fontconfig, libunwind, the desktop GL
# library) stays empty.
if(NOT TOYFRONT_WEB_DEPS OR NOT EXISTS ${TOYFRONT_WEB_DEPS}/lib/libSDL2.a)
  message(FATAL_ERROR "The web build needs its libraries: run scripts/web.sh (TOYFRONT_WEB_DEPS: "
                      "${TOYFRONT_WEB_DEPS})")
endif()

function(toyfront_web_library name)
  cmake_parse_arguments(ARG "" "" "LIBS;INCLUDES" ${ARGN})
  add_library(${name} INTERFACE IMPORTED GLOBAL)
  set(libs)
  foreach(lib ${ARG_LIBS})
    list(APPEND libs ${TOYFRONT_WEB_DEPS}/lib/lib${lib}.a)
  endforeach()
  set(includes)
  foreach(dir ${ARG_INCLUDES})
    list(APPEND includes ${TOYFRONT_WEB_DEPS}/include${dir})
  endforeach()
  set_target_properties(${name} PROPERTIES INTERFACE_LINK_LIBRARIES "${libs}"
                                           INTERFACE_INCLUDE_DIRECTORIES "${includes}")
endfunction()

toyfront_web_library(PkgConfig::SQLITE3 LIBS sqlite3 INCLUDES /)
toyfront_web_library(PkgConfig::BULLET LIBS BulletDynamics BulletCollision LinearMath
                     INCLUDES /bullet)
toyfront_web_library(PkgConfig::SDL2 LIBS SDL2 INCLUDES /SDL2)
toyfront_web_library(PkgConfig::SDL2_TTF LIBS SDL2_ttf freetype z INCLUDES /SDL2)
toyfront_web_library(PkgConfig::SDL2_MIXER LIBS SDL2_mixer INCLUDES /SDL2)
toyfront_web_library(ZLIB::ZLIB LIBS z INCLUDES /)
foreach(none PkgConfig::CURL PkgConfig::FONTCONFIG PkgConfig::LIBUNWIND OpenGL::OpenGL)
  add_library(${none} INTERFACE IMPORTED GLOBAL)
endforeach()
# Header-only; web.sh copies the system's headers, since the system's include folder holds the
# host's C library too.
toyfront_web_library(nlohmann_json::nlohmann_json INCLUDES /)
find_package(Threads REQUIRED)

# Exceptions in WebAssembly's own form (the routines and the data loaders catch them).
add_compile_options(-fwasm-exceptions)
add_link_options(-fwasm-exceptions)
# A routine that resumes another hands over by a tail call (every browser with WebGL 2 and
# WebAssembly exceptions has them).
add_compile_options(-mtail-call)
add_link_options(-mtail-call)

# Emscripten 3.1.6's libc++ has coroutines only under std::experimental.
if(NOT EXISTS ${CMAKE_SYSROOT}/include/c++/v1/coroutine AND
   NOT EXISTS $ENV{EM_CACHE}/sysroot/include/c++/v1/coroutine)
  include_directories(BEFORE SYSTEM ${CMAKE_CURRENT_SOURCE_DIR}/web/include)
  # Clang knows they are the experimental ones and says so at every coroutine.
  add_compile_options(-Wno-deprecated-experimental-coroutine)
endif()
