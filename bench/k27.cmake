# The K27 model against a simulated mouse with 1 ms per transfer, inside k27-sim (scripts/bench runs
# every bench_*_sim* program through k27-sim): attach, Apply of one block, full flash, each with
# its ratio to the protocol's lower bound.
qtx_add_benchmark(k27_sim SOURCES ${CMAKE_CURRENT_LIST_DIR}/k27/k27_sim_bench.cpp
  LIBS qtx_device qtx_firmware_update qtx_hid Qt6::Core)
