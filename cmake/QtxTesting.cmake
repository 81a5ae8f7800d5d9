# qtx_add_test(<name> LABEL unit|gui|x11|wayland|e2e SOURCES ... [LIBS ...] [TIMEOUT s]
#              [ENV K=V ...] [WRAPPER cmd ...] [QT_MAIN] [XWAYLAND])
# One GoogleTest executable, registered with CTest under its label.
#   gui   runs on Qt's offscreen platform;
#   x11   runs under a private Xvfb started by scripts/with-xvfb;
#   wayland runs inside a private headless sway started by scripts/with-sway, as a native Wayland
#         client (QT_QPA_PLATFORM=wayland), or with XWAYLAND as an X11 client of its XWayland;
#   e2e   runs through WRAPPER (for example k27-sim) and, when it needs a display, Xvfb.
# QT_MAIN links a main() that creates a QApplication before the tests run.
function(qtx_add_test name)
  cmake_parse_arguments(T "QT_MAIN;XWAYLAND" "LABEL;TIMEOUT" "SOURCES;LIBS;ENV;WRAPPER" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  if(T_QT_MAIN)
    target_link_libraries(${name} PRIVATE qtx_test_qt_main)
  else()
    target_link_libraries(${name} PRIVATE GTest::gtest_main)
  endif()
  target_link_libraries(${name} PRIVATE GTest::gtest GTest::gmock qtx_options ${T_LIBS})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)

  set(cmd $<TARGET_FILE:${name}>)
  if(T_LABEL STREQUAL "x11")
    set(cmd ${PROJECT_SOURCE_DIR}/scripts/with-xvfb ${cmd})
  elseif(T_LABEL STREQUAL "wayland")
    if(T_XWAYLAND)
      set(cmd ${PROJECT_SOURCE_DIR}/scripts/with-sway --xwayland ${cmd})
    else()
      set(cmd ${PROJECT_SOURCE_DIR}/scripts/with-sway ${cmd})
    endif()
  endif()
  if(T_WRAPPER)
    set(cmd ${T_WRAPPER} ${cmd})
  endif()
  add_test(NAME ${name} COMMAND ${cmd})

  set(env "QTX_SOURCE_DIR=${PROJECT_SOURCE_DIR}" "QTX_BUILD_DIR=${CMAKE_BINARY_DIR}" ${T_ENV})
  if(T_LABEL STREQUAL "gui")
    list(APPEND env "QT_QPA_PLATFORM=offscreen")
  elseif(T_LABEL STREQUAL "wayland")
    if(T_XWAYLAND)
      list(APPEND env "QT_QPA_PLATFORM=xcb")
    else()
      list(APPEND env "QT_QPA_PLATFORM=wayland")
    endif()
  endif()
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  set_tests_properties(${name} PROPERTIES
    LABELS "${T_LABEL}" TIMEOUT ${T_TIMEOUT} ENVIRONMENT "${env}")
endfunction()
