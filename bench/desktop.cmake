# The program beside a bare Qt window with a tray icon under X: start -> window, PSS and idle
# wake-ups (scripts/bench runs it on a private Xvfb with the build's program and k27-sim).
add_executable(bare_window ${CMAKE_CURRENT_LIST_DIR}/desktop/bare_window.cpp)
target_link_libraries(bare_window PRIVATE Qt6::Widgets)
set_target_properties(bare_window PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
qtx_add_benchmark(desktop SOURCES ${CMAKE_CURRENT_LIST_DIR}/desktop/desktop_bench.cpp LIBS PkgConfig::X11)
