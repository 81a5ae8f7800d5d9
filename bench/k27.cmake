# The K27 model against a simulated mouse with 1 ms per transfer: attach, Apply of one block, full
# flash, each with its ratio to the protocol's lower bound (bench/k27/k27_bench.h). The same
# benchmarks run over two transports: hidraw inside k27-sim (scripts/bench runs every bench_*_sim*
# program through k27-sim), and the simulated mouse in the same process.
qtx_add_benchmark(k27_sim SOURCES ${CMAKE_CURRENT_LIST_DIR}/k27/k27_sim_bench.cpp
  ${CMAKE_CURRENT_LIST_DIR}/k27/k27_bench.cpp
  LIBS qtx_device qtx_firmware_update qtx_hid Qt6::Core)
qtx_add_benchmark(k27_inproc SOURCES ${CMAKE_CURRENT_LIST_DIR}/k27/k27_inproc_bench.cpp
  ${CMAKE_CURRENT_LIST_DIR}/k27/k27_bench.cpp
  LIBS qtx_device qtx_firmware_update qtx_sim_fake Qt6::Core)
