# Installation and the Debian package; included from the top-level CMakeLists.txt.
#
#   cmake --install build --prefix /usr/local   (make install PREFIX=/usr/local)
#     bin/mivlo, bin/mivlo-show, share/man/man1/{mivlo.1,mivlo-show.1},
#     share/doc/mivlo/{format.md,changelog,copyright}
#   cpack -G DEB in build                        (make package)
#     build/mivlo_<version>_<arch>.deb: the same files under /usr, the binaries stripped, the
#     manual pages and the changelog compressed as Debian wants them.

include(GNUInstallDirs)

set(MIVLO_DOCS ${PROJECT_SOURCE_DIR}/docs)

# Directories the install creates are 0755 whatever the umask: a package must not carry
# group-writable directories.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

install(TARGETS mivlo mivlo-show RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${MIVLO_DOCS}/mivlo.1 ${MIVLO_DOCS}/mivlo-show.1
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${MIVLO_DOCS}/format.md ${MIVLO_DOCS}/changelog ${MIVLO_DOCS}/copyright
        DESTINATION ${CMAKE_INSTALL_DOCDIR})

# --- The Debian package -------------------------------------------------------------------

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME mivlo)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "mivlo developers")
set(CPACK_PACKAGE_CONTACT "mivlo developers <mivlo@example.org>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "upgrade ZLW résumé data files from version 1 to version 2")
# CPack puts the summary in front as the synopsis line; this is the extended description.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "mivlo reads a résumé data file in the version-1 binary layout of the ZLW
résumé product and writes the same résumé in the version-2 layout, so that
version 2 can open it. The new file is written beside its name, flushed to
stable storage and renamed into place, so a failure leaves the file it would
replace as it was, also when both arguments name the same file. Only a file
that cannot be replaced (another user's, or one in a directory that takes no
new file) is written where it stands, and a failure there can leave it partly
written; the old file itself is never written in place.
.
mivlo-show shows a file of either version as text or JSON, texts decoded
from code page 437, and for a version-1 file which records the conversion
keeps and which it drops, and why. It reads and never writes.")

set(CPACK_DEBIAN_PACKAGE_NAME mivlo)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CPACK_PACKAGE_CONTACT}")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Depends: computed from the binary with dpkg-shlibdeps (package dpkg-dev).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)

# CPack runs this script in its staging tree, after installing into it and before building the
# package, for what Debian wants that a plain install does not:
# - the manual pages and the changelog gzipped (-n: no name or time stamp, so that two builds
#   give the same package);
# - the binaries without the .comment and .note sections (CPACK_STRIP_FILES strips symbols
#   only);
# - static binaries (MIVLO_STATIC, the default) declared to lintian as intended.
get_target_property(mivlo_link_options mivlo LINK_OPTIONS)
set(MIVLO_DEB_STATIC OFF)
if("-static" IN_LIST mivlo_link_options)
  set(MIVLO_DEB_STATIC ON)
endif()
find_program(MIVLO_STRIP NAMES ${CMAKE_STRIP} strip)
set(MIVLO_DEB_PREPARE ${PROJECT_BINARY_DIR}/deb-prepare.cmake)
file(
  CONFIGURE
  OUTPUT ${MIVLO_DEB_PREPARE}
  CONTENT
    [=[
cmake_minimum_required(VERSION 3.25)
set(root "${CPACK_TEMPORARY_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}")
function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "deb-prepare: ${ARGN} failed")
  endif()
endfunction()
run(gzip -9nf "${root}/@CMAKE_INSTALL_MANDIR@/man1/mivlo.1"
    "${root}/@CMAKE_INSTALL_MANDIR@/man1/mivlo-show.1" "${root}/@CMAKE_INSTALL_DOCDIR@/changelog")
foreach(program mivlo mivlo-show)
  run("@MIVLO_STRIP@" --remove-section=.comment --remove-section=.note
      "${root}/@CMAKE_INSTALL_BINDIR@/${program}")
endforeach()
if(@MIVLO_DEB_STATIC@)
  file(MAKE_DIRECTORY "${root}/share/lintian/overrides")
  file(WRITE "${root}/share/lintian/overrides/mivlo"
       "# Linked statically on purpose: the programs need only a few system calls.\n"
       "mivlo: statically-linked-binary [usr/bin/mivlo]\n"
       "mivlo: statically-linked-binary [usr/bin/mivlo-show]\n")
endif()
]=]
  @ONLY)
set(CPACK_PRE_BUILD_SCRIPTS ${MIVLO_DEB_PREPARE})

include(CPack)
