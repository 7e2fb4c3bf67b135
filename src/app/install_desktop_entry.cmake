# Writes share/applications/arvenor.desktop at install time, its Exec line running
# the installed editor (prefix as given to `cmake --install`). The path is quoted by
# the desktop-entry rules: " ` $ \ escaped inside the quotes, % doubled, and then
# every backslash doubled as the string-value rule asks.
set(program "${CMAKE_INSTALL_PREFIX}/bin/arvenor")
string(REPLACE "\\" "\\\\" quoted "${program}")
string(REPLACE "\"" "\\\"" quoted "${quoted}")
string(REPLACE "`" "\\`" quoted "${quoted}")
string(REPLACE "$" "\\$" quoted "${quoted}")
string(REPLACE "%" "%%" quoted "${quoted}")
set(exec "\"${quoted}\" %f")
string(REPLACE "\\" "\\\\" exec "${exec}")

file(READ "${ARVENOR_DESKTOP_TEMPLATE}" entry)
string(REPLACE "@EXEC@" "${exec}" entry "${entry}")
set(target "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/share/applications/arvenor.desktop")
message(STATUS "Installing: ${target}")
file(WRITE "${target}" "${entry}")
