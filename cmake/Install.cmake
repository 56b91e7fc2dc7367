# Installation and the Debian package (cpack -G DEB in the build directory).
#
# Both give the program, the batch step after the mailer as the command
# toval-after-mail, the man page and, in the documentation directory, the
# README, an annotated configuration and the example setup to try. The
# package adds what only a package manager should put in /etc: the
# annotated configuration as the conffile /etc/ftn/toval.cfg and a
# logrotate file for its activity log. A plain "cmake --install" leaves
# /etc alone, so it never overwrites a sysop's configuration.

include(GNUInstallDirs)
set(packaging_dir ${PROJECT_SOURCE_DIR}/packaging/debian)

# Debian wants the man page and the changelog compressed with gzip -9n
# (no name or time stamp inside, so the bytes do not change between builds).
find_program(TOVAL_GZIP gzip REQUIRED)
function(toval_gzip source output)
  get_filename_component(name ${output} NAME_WLE)
  get_filename_component(dir ${output} DIRECTORY)
  add_custom_command(
    OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}
    COMMAND ${CMAKE_COMMAND} -E copy ${source} ${dir}/${name}
    COMMAND ${TOVAL_GZIP} -9nf ${dir}/${name}
    DEPENDS ${source}
    VERBATIM)
endfunction()
set(compressed_dir ${PROJECT_BINARY_DIR}/compressed)
set(compressed ${compressed_dir}/doc/changelog.gz)
toval_gzip(${packaging_dir}/changelog ${compressed_dir}/doc/changelog.gz)
set(man_pages toval.1 toval-after-mail.1)
foreach(page ${man_pages})
  toval_gzip(${PROJECT_SOURCE_DIR}/man/${page} ${compressed_dir}/man/${page}.gz)
  list(APPEND compressed ${compressed_dir}/man/${page}.gz)
endforeach()
add_custom_target(toval_compressed ALL DEPENDS ${compressed})

install(TARGETS toval RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# A stripped program keeps the compiler's notes unless they are removed
# as well, as Debian's own packaging tools do.
install(CODE "
  if(CMAKE_INSTALL_DO_STRIP)
    execute_process(
      COMMAND \"${CMAKE_STRIP}\" --remove-section=.comment
              --remove-section=.note
              \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/toval\"
      COMMAND_ERROR_IS_FATAL ANY)
  endif()")
install(PROGRAMS examples/toval-after-mail.sh
        DESTINATION ${CMAKE_INSTALL_BINDIR} RENAME toval-after-mail)
list(TRANSFORM man_pages PREPEND ${compressed_dir}/man/)
list(TRANSFORM man_pages APPEND .gz)
install(FILES ${man_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES README.md examples/linux/toval.cfg ${packaging_dir}/copyright
              ${compressed_dir}/doc/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES examples/TOVAL.CFG DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)
install(DIRECTORY examples/IN examples/SDN
        DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)

# Only in the package (the component is left out of a plain install).
install(FILES examples/linux/toval.cfg DESTINATION /etc/ftn
        COMPONENT debian EXCLUDE_FROM_ALL)
install(FILES ${packaging_dir}/toval.logrotate DESTINATION /etc/logrotate.d
        RENAME toval COMPONENT debian EXCLUDE_FROM_ALL)

set(CPACK_PACKAGE_NAME toval)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The TOVAL team")
set(CPACK_PACKAGE_CONTACT "TOVAL maintainers <maintainers@toval.example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "announce incoming SDN releases as FidoNet echomail")
set(CPACK_PACKAGE_DESCRIPTION
    "TOVAL finds the .SDA description files that the SDN file distribution\n\
delivers into a FidoNet system's inbound directory and turns each into an\n\
echomail announcement with a table of the release's files and their\n\
download times. It writes stored *.MSG messages or one type-2 packet per\n\
run for a tosser such as crashmail, and logs every file it writes.\n\
.\n\
With DONE it moves each announced description file out of the inbound\n\
itself before it ends, and with HISTORY it keeps a release that comes\n\
again from being announced twice. The batch step toval-after-mail runs\n\
it from binkd's exec hook or from cron, then the tosser.\n\
.\n\
This package is built from the project's source tree and is not part of\n\
Debian; its Maintainer field is a placeholder address.")
set(CPACK_DEBIAN_PACKAGE_SECTION mail)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS binkd)
set(CPACK_DEBIAN_PACKAGE_SUGGESTS crashmail)
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA
    ${packaging_dir}/conffiles ${packaging_dir}/postinst ${packaging_dir}/postrm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# One package from both components.
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
set(CPACK_COMPONENTS_ALL Unspecified debian)
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR DEB)
include(CPack)
