# Run by `cmake --install`: writes the desktop entry with the path the
# program is installed at (known only now, since --prefix may change it).
# Expects DANTREL_DESKTOP_TEMPLATE, DANTREL_DESKTOP_STAGING and DANTREL_BINDIR.
set(exec "${CMAKE_INSTALL_PREFIX}/${DANTREL_BINDIR}/dantrel")
# A path with reserved characters is quoted as the desktop entry format asks,
# and every backslash doubled once more for the string value.
if(exec MATCHES "[ \t\n\"'\\\\><~|&;$*?#()`]")
  string(REPLACE "\\" "\\\\" exec "${exec}")
  string(REPLACE "\"" "\\\"" exec "${exec}")
  string(REPLACE "`" "\\`" exec "${exec}")
  string(REPLACE "$" "\\$" exec "${exec}")
  set(exec "\"${exec}\"")
  string(REPLACE "\\" "\\\\" exec "${exec}")
endif()
string(REPLACE "%" "%%" DANTREL_EXEC "${exec}")
# The reverse-DNS name lets the desktop's portals tell the program apart.
configure_file("${DANTREL_DESKTOP_TEMPLATE}" "${DANTREL_DESKTOP_STAGING}/com.dantrel.Dantrel.desktop"
               @ONLY)
file(INSTALL "${DANTREL_DESKTOP_STAGING}/com.dantrel.Dantrel.desktop"
     DESTINATION "${CMAKE_INSTALL_PREFIX}/${DANTREL_DATADIR}/applications")
