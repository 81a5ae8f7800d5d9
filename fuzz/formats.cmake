# One libFuzzer target for each parser of the data core.
foreach(name ini hex profile_file macro_library macro_file light_sync colour_file firmware_name key_event)
  qtx_add_fuzzer(${name} SOURCES ${CMAKE_CURRENT_LIST_DIR}/formats/fuzz_${name}.cpp LIBS qtx_formats)
endforeach()
