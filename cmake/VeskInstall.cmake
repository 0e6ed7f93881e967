# Where `cmake --install` puts things, relative to the prefix, and the files that are
# not built: the manual pages and the shell completions. The programs' own install
# rules sit beside their targets and use these folders.
include(GNUInstallDirs)

# The installer program is not a command of its own: it is what vesk-pack copies into
# a release, so it lives in a private folder, found from vesk-pack's own place (the
# relative path is compiled in, so a moved tree still works). On Windows the programs
# sit side by side.
if(WIN32)
  set(VESK_INSTALL_INSTALLER_DIR "${CMAKE_INSTALL_BINDIR}")
else()
  set(VESK_INSTALL_INSTALLER_DIR "lib/vesk")
endif()
file(RELATIVE_PATH VESK_INSTALLER_FROM_BIN "/prefix/${CMAKE_INSTALL_BINDIR}" "/prefix/${VESK_INSTALL_INSTALLER_DIR}")
if(VESK_INSTALLER_FROM_BIN STREQUAL "")
  set(VESK_INSTALLER_FROM_BIN ".")
endif()

set(VESK_MANUAL_PAGES ${PROJECT_SOURCE_DIR}/docs/man/vesk-ace.1 ${PROJECT_SOURCE_DIR}/docs/man/vesk-pack.1)
if(NOT WIN32)
  install(FILES ${VESK_MANUAL_PAGES} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/bash-completion/vesk-ace ${PROJECT_SOURCE_DIR}/packaging/bash-completion/vesk-pack
          DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)
endif()

# The project's version for the packaging script, which names its packages by it (the
# programs print the same with --version).
file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/vesk-version.txt CONTENT "${PROJECT_VERSION}\n")
