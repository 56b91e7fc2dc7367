# The hardening Debian builds its packages with: fortified string and
# memory functions, the stack protector, read-only relocations bound at
# start-up (relro, bind-now) and a position-independent executable.
#
# The flags come from dpkg-buildflags with every hardening feature on, so
# the program is built as Debian's own tools would build it; its -g and -O
# flags are dropped, since the build type decides those. Without
# dpkg-buildflags (not a Debian system) only PIE is asked for.
#
#   toval_harden(<library> <program>)
# adds the compile flags to the library (and so to everything built from
# it) and the link flags to the program.

include(CheckPIESupported)

function(toval_dpkg_buildflags kind out)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all
            ${TOVAL_DPKG_BUILDFLAGS} --get ${kind}
    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
    OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE
    RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "dpkg-buildflags --get ${kind} failed: ${status}")
  endif()
  separate_arguments(flags UNIX_COMMAND "${flags}")
  list(FILTER flags EXCLUDE REGEX "^-(g|O.*)$")
  set(${out} ${flags} PARENT_SCOPE)
endfunction()

function(toval_harden library program)
  check_pie_supported()
  set_target_properties(${library} ${program} PROPERTIES
                        POSITION_INDEPENDENT_CODE ON)
  find_program(TOVAL_DPKG_BUILDFLAGS dpkg-buildflags)
  if(NOT TOVAL_DPKG_BUILDFLAGS)
    message(STATUS "dpkg-buildflags not found: no Debian hardening flags")
    return()
  endif()
  # _FORTIFY_SOURCE works only in optimised code, and glibc warns without.
  if(CMAKE_BUILD_TYPE STREQUAL "Debug")
    message(STATUS "Debug build: no Debian hardening flags")
    return()
  endif()
  toval_dpkg_buildflags(CPPFLAGS cppflags)
  toval_dpkg_buildflags(CXXFLAGS cxxflags)
  toval_dpkg_buildflags(LDFLAGS ldflags)
  target_compile_options(${library} PUBLIC ${cppflags} ${cxxflags})
  target_link_options(${program} PRIVATE ${ldflags})
  message(STATUS "Debian hardening: ${cppflags} ${cxxflags} ${ldflags}")
endfunction()
