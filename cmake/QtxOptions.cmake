# Build-wide options: warnings for our own code, sanitizers, the device identity.

set(K27_VENDOR_ID "0x1209" CACHE STRING "USB vendor ID of the K27 mouse")
set(K27_PRODUCT_ID "0x0001" CACHE STRING "USB product ID of the K27 mouse")
# The 56 bytes the boot loader expects in its unlock report, as hexadecimal text.
set(K27_BOOT_UNLOCK_PAYLOAD
  "515458204b323720424f4f54204c4f4144455220554e4c4f434b202d204b454550204f5554204f4620464c41534820323032333130323600"
  CACHE STRING "56-byte boot-loader unlock payload (112 hex digits)")
# The udev rule that grants the logged-in user the mouse (and its boot loader, when that has its
# own IDs). Installed below the prefix; a packager sets QTX_UDEV_RULES_DIR to /usr/lib/udev/rules.d.
set(K27_BOOT_VENDOR_ID "" CACHE STRING "USB vendor ID of the K27 boot loader (empty: the mouse's)")
set(K27_BOOT_PRODUCT_ID "" CACHE STRING "USB product ID of the K27 boot loader (empty: the mouse's)")
set(QTX_UDEV_RULE_NAME "70-qtx-k27.rules")
set(QTX_UDEV_RULES_DIR "lib/udev/rules.d" CACHE STRING "Where the udev rule is installed (relative to the prefix)")
if(IS_ABSOLUTE "${QTX_UDEV_RULES_DIR}")
  set(QTX_UDEV_RULES_FULL_DIR "${QTX_UDEV_RULES_DIR}")
else()
  set(QTX_UDEV_RULES_FULL_DIR "${CMAKE_INSTALL_PREFIX}/${QTX_UDEV_RULES_DIR}")
endif()
option(QTX_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
option(QTX_FUZZ "Build the libFuzzer targets (needs clang)" OFF)

string(LENGTH "${K27_BOOT_UNLOCK_PAYLOAD}" _unlock_len)
if(NOT _unlock_len EQUAL 112)
  message(FATAL_ERROR "K27_BOOT_UNLOCK_PAYLOAD must be 112 hex digits (56 bytes)")
endif()
string(REGEX REPLACE "([0-9a-fA-F][0-9a-fA-F])" "0x\\1," K27_BOOT_UNLOCK_BYTES "${K27_BOOT_UNLOCK_PAYLOAD}")

# The data folder as seen from the executable's folder, so that an installed tree can be moved.
file(RELATIVE_PATH QTX_DATA_FROM_BIN "${CMAKE_INSTALL_FULL_BINDIR}" "${CMAKE_INSTALL_FULL_DATADIR}/qtx-k27")
configure_file(${CMAKE_CURRENT_LIST_DIR}/build_config.h.in
  ${CMAKE_BINARY_DIR}/generated/build_config.h @ONLY)

# Every target of ours links this: warnings, the generated header, sanitizers.
add_library(qtx_options INTERFACE)
target_compile_options(qtx_options INTERFACE -Wall -Wextra)
target_include_directories(qtx_options INTERFACE
  ${CMAKE_BINARY_DIR}/generated
  ${PROJECT_SOURCE_DIR}/src)
if(QTX_SANITIZE)
  target_compile_options(qtx_options INTERFACE
    -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  target_link_options(qtx_options INTERFACE -fsanitize=address,undefined)
  # Fuzzers learn from the coverage of the code they reach, not only of their harnesses; the
  # sanitizer runtime every program of such a build links supplies the coverage hooks.
  if(QTX_FUZZ)
    target_compile_options(qtx_options INTERFACE -fsanitize=fuzzer-no-link
      -fsanitize-coverage-ignorelist=${CMAKE_CURRENT_LIST_DIR}/fuzz_coverage_ignore.txt)
  endif()
endif()

