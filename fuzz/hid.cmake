# The HID report-descriptor parser on arbitrary bytes.
qtx_add_fuzzer(hid_descriptor SOURCES ${CMAKE_CURRENT_LIST_DIR}/hid/descriptor_fuzz.cpp
  LIBS qtx_hid_descriptor)
