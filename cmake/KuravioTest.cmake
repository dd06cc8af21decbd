# kuravio_add_test(NAME SOURCES a.cpp b.cpp LIBS lib1 lib2 [GUI])
# A GoogleTest executable with the shared test main. GUI tests get a QApplication
# on the offscreen platform, the others a QCoreApplication. No test reaches the desktop's
# keyring: the keyring test starts a private one.
function(kuravio_add_test name)
  cmake_parse_arguments(T "GUI" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  if(T_GUI)
    target_link_libraries(${name} PRIVATE kuravio_testmain_gui ${T_LIBS})
  else()
    target_link_libraries(${name} PRIVATE kuravio_testmain_core ${T_LIBS})
  endif()
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
                       PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LC_ALL=C.UTF-8;DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/kuravio-kein-bus")
endfunction()
