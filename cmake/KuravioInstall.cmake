# kuravio_install_program(TARGET)
# Installs a program into the binary folder and records it, so that the package is
# built from every installed program (target kuravio-paket in packaging/).
include(GNUInstallDirs)
function(kuravio_install_program target)
  install(TARGETS ${target} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  set_property(GLOBAL APPEND PROPERTY KURAVIO_INSTALLED_PROGRAMS ${target})
endfunction()
