# Where an installation puts the suite (GNU layout; a package installs under /usr):
#   ${libexecdir}/moravista   the programs the menu starts, together (it starts them from
#                             its own folder), reached from ${bindir} by links
#   ${bindir}                 lombrivo and those links
#   ${datadir}/moravista      help pages and data, found relative to the programs
# The build folder keeps the same relation between bin/ and share/moravista/.
include(GNUInstallDirs)
# The documentation folder takes the package's name.
set(CMAKE_INSTALL_DOCDIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/moravista)
set(MORAVISTA_INSTALL_LIBEXECDIR ${CMAKE_INSTALL_LIBEXECDIR}/moravista)
set(MORAVISTA_INSTALL_DATADIR ${CMAKE_INSTALL_DATADIR}/moravista)
set(MORAVISTA_BUILD_DATADIR ${CMAKE_BINARY_DIR}/${MORAVISTA_INSTALL_DATADIR})
# Relative ways from the programs' folders to the data: all a program keeps of the layout.
file(RELATIVE_PATH MORAVISTA_DATA_FROM_LIBEXEC
  ${CMAKE_INSTALL_FULL_LIBEXECDIR}/moravista ${CMAKE_INSTALL_FULL_DATADIR}/moravista)
file(RELATIVE_PATH MORAVISTA_DATA_FROM_BIN
  ${CMAKE_INSTALL_FULL_BINDIR} ${CMAKE_INSTALL_FULL_DATADIR}/moravista)
# The administrator's state folder (where an update announces itself to every account).
set(MORAVISTA_STATE_DIR ${CMAKE_INSTALL_FULL_LOCALSTATEDIR}/lib/moravista)
