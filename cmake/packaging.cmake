# How projektstart is installed and packaged. Included by the root
# CMakeLists.txt, which installs the program into bin/ of the prefix.
#
#   cmake --install build/release --prefix ~/.local
#   cd build/release && cpack          # projektstart_<version>_<arch>.deb
#
# Besides the program, a prefix and the Debian package alike get
#   share/man/man1/projektstart.1.gz       the English manual page
#   share/man/de/man1/projektstart.1.gz    the German manual page
#   share/doc/projektstart/copyright       the MIT licence, machine-readable
#   share/doc/projektstart/changelog.gz    the release history
# The manual pages and the changelog are compressed by the build (gzip -9n:
# no name, no time stamp, so the same sources give the same bytes).
#
# The Debian package installs below /usr. Its dependencies are those of the
# built program, found by dpkg-shlibdeps (Debian package dpkg-dev); where that
# tool is missing, they are named explicitly from the ICU that the build found.

# The changelog's first entry and both manual pages name this version; a
# release that forgets one of them stops here rather than ships.
file(STRINGS ${CMAKE_SOURCE_DIR}/packaging/changelog PROJEKTSTART_CHANGELOG_TOP LIMIT_COUNT 1)
if(NOT PROJEKTSTART_CHANGELOG_TOP MATCHES "^projektstart \\(${PROJECT_VERSION}\\) ")
  message(FATAL_ERROR "packaging/changelog begins with '${PROJEKTSTART_CHANGELOG_TOP}', "
                      "not with an entry for version ${PROJECT_VERSION}")
endif()

find_program(PROJEKTSTART_GZIP gzip REQUIRED)
set(PROJEKTSTART_COMPRESSED)
# compress_for_install(SOURCE OUTPUT): OUTPUT is SOURCE gzipped, remade
# whenever SOURCE changes.
function(compress_for_install source output)
  get_filename_component(dir ${output} DIRECTORY)
  string(REGEX REPLACE "\\.gz$" "" plain ${output})
  add_custom_command(OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}
    COMMAND ${CMAKE_COMMAND} -E copy ${source} ${plain}
    COMMAND ${PROJEKTSTART_GZIP} -9nf ${plain}
    DEPENDS ${source}
    VERBATIM)
  set(PROJEKTSTART_COMPRESSED ${PROJEKTSTART_COMPRESSED} ${output} PARENT_SCOPE)
endfunction()

set(PROJEKTSTART_MAN_EN ${CMAKE_SOURCE_DIR}/doc/projektstart.1)
set(PROJEKTSTART_MAN_DE ${CMAKE_SOURCE_DIR}/doc/projektstart.de.1)
foreach(page ${PROJEKTSTART_MAN_EN} ${PROJEKTSTART_MAN_DE})
  file(STRINGS ${page} PROJEKTSTART_MAN_TH REGEX "^\\.TH " LIMIT_COUNT 1)
  if(NOT PROJEKTSTART_MAN_TH MATCHES "\"projektstart ${PROJECT_VERSION}\"")
    message(FATAL_ERROR "${page} does not name version ${PROJECT_VERSION} in its .TH line")
  endif()
endforeach()

set(PROJEKTSTART_GZ_DIR ${CMAKE_BINARY_DIR}/compressed)
compress_for_install(${PROJEKTSTART_MAN_EN} ${PROJEKTSTART_GZ_DIR}/man/man1/projektstart.1.gz)
compress_for_install(${PROJEKTSTART_MAN_DE} ${PROJEKTSTART_GZ_DIR}/man/de/man1/projektstart.1.gz)
compress_for_install(${CMAKE_SOURCE_DIR}/packaging/changelog ${PROJEKTSTART_GZ_DIR}/doc/changelog.gz)
add_custom_target(compressed_docs ALL DEPENDS ${PROJEKTSTART_COMPRESSED})

install(FILES ${PROJEKTSTART_GZ_DIR}/man/man1/projektstart.1.gz
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${PROJEKTSTART_GZ_DIR}/man/de/man1/projektstart.1.gz
        DESTINATION ${CMAKE_INSTALL_MANDIR}/de/man1)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/copyright ${PROJEKTSTART_GZ_DIR}/doc/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_PACKAGE_NAME projektstart)
set(CPACK_PACKAGE_VENDOR "projektstart developers")
set(CPACK_PACKAGE_CONTACT "${PROJEKTSTART_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "lays down Node.js/TypeScript projects after a short dialogue in German")
# Debian wants the extended description in lines of at most 80 columns;
# CPack indents each line by one space.
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
  "projektstart asks, in German, for the kind of project (a small Express or"
  "Fastify web project, a medium project with a React PWA behind nginx, or a"
  "React Native app), its name, the server framework and the ports. It then"
  "runs npm, npx and rm and writes the backend sources, a Dockerfile, a Docker"
  "Compose file and Visual Studio Code workspace files into the current folder."
  "Answers can be piped in, one per line.")
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${PROJEKTSTART_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION devel)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The program starts npm and npx for every web project; rm is essential.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS npm)

# A cross build (cmake/toolchains/) packages for the architecture it builds
# for, in Debian's name for it (aarch64-linux-gnu: arm64).
if(CMAKE_CROSSCOMPILING)
  find_program(PROJEKTSTART_DPKG_ARCHITECTURE dpkg-architecture REQUIRED)
  execute_process(COMMAND ${PROJEKTSTART_DPKG_ARCHITECTURE} -t${CMAKE_LIBRARY_ARCHITECTURE} -qDEB_HOST_ARCH
                  OUTPUT_VARIABLE CPACK_DEBIAN_PACKAGE_ARCHITECTURE OUTPUT_STRIP_TRAILING_WHITESPACE
                  ERROR_QUIET COMMAND_ERROR_IS_FATAL ANY)
endif()

find_program(PROJEKTSTART_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(PROJEKTSTART_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  string(REGEX MATCH "^[0-9]+" PROJEKTSTART_ICU_MAJOR "${ICU_UC_VERSION}")
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6, libstdc++6, libicu${PROJEKTSTART_ICU_MAJOR}")
endif()

include(CPack)
