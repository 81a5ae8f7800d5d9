# HID: the hidraw backend against k27-sim (scripts/bench runs *_sim programs inside k27-sim), and
# the hand-over of input reports from a reader thread to the GUI thread.
qtx_add_benchmark(hid_sim SOURCES ${CMAKE_CURRENT_LIST_DIR}/hid/hidraw_sim_bench.cpp
  LIBS qtx_hid qtx_timing qtx_sim Qt6::Core)
qtx_add_benchmark(hid_handover SOURCES ${CMAKE_CURRENT_LIST_DIR}/hid/handover_bench.cpp
  LIBS Qt6::Core)
