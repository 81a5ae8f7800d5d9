# The HID report-descriptor parser on arbitrary bytes.
qtx_add_fuzzer(hid_descriptor SOURCES ${CMAKE_CURRENT_LIST_DIR}/hid/descriptor_fuzz.cpp
  LIBS qtx_hid_descriptor)
# The simulated mouse fed arbitrary transfers (it parses every report a host sends).
qtx_add_fuzzer(sim_reports SOURCES ${CMAKE_CURRENT_LIST_DIR}/hid/sim_reports_fuzz.cpp
  LIBS qtx_sim)
