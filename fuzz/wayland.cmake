# What the desktops send: sway's IPC stream and window events, desktop entries' Exec values.
qtx_add_fuzzer(desktop_streams SOURCES ${CMAKE_CURRENT_LIST_DIR}/wayland/desktop_streams_fuzz.cpp
  LIBS qtx_wayland)
