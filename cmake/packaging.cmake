# How projektstart is installed and packaged. Included by the root
# CMakeLists.txt, which installs the program into bin/ of the prefix.
#
#   cmake --install build/release --prefix ~/.local
#   cd build/release && cpack          # projektstart_<version>_<arch>.deb
#
# The Debian package installs below /usr. Its dependencies are those of the
# built program, found by dpkg-shlibdeps (Debian package dpkg-dev); where that
# tool is missing, they are named explicitly from the ICU that the build found.

install(FILES ${CMAKE_SOURCE_DIR}/doc/projektstart.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

set(PROJEKTSTART_MAINTAINER "projektstart developers <projektstart@example.org>"
    CACHE STRING "Maintainer named in the Debian package")

set(CPACK_PACKAGE_NAME projektstart)
set(CPACK_PACKAGE_VENDOR "projektstart developers")
set(CPACK_PACKAGE_CONTACT "${PROJEKTSTART_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "lays down Node.js/TypeScript projects after a short dialogue in German")
set(CPACK_PACKAGE_DESCRIPTION
    "projektstart asks, in German, for the kind of project (a small Express or Fastify web project, a medium project with a React PWA behind nginx, or a React Native app), its name, the server framework and the ports. It then runs npm, npx and rm and writes the backend sources, a Dockerfile, a Docker Compose file and Visual Studio Code workspace files into the current folder. Answers can be piped in, one per line.")
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${PROJEKTSTART_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION devel)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The program starts npm and npx for every web project; rm is essential.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS npm)

find_program(PROJEKTSTART_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(PROJEKTSTART_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  string(REGEX MATCH "^[0-9]+" PROJEKTSTART_ICU_MAJOR "${ICU_UC_VERSION}")
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6, libstdc++6, libicu${PROJEKTSTART_ICU_MAJOR}")
endif()

include(CPack)
