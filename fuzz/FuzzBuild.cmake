# Compiler options of the fuzzing build (-DZOLMARK_BUILD_FUZZ=ON), set before
# any target so the engine's code carries libFuzzer's coverage counters.
if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  message(FATAL_ERROR "ZOLMARK_BUILD_FUZZ needs clang: configure with CC=clang CXX=clang++")
endif()
add_compile_options(-fsanitize=fuzzer-no-link)
# libstdc++'s <source_location> is empty under clang before version 15.
if(CMAKE_CXX_COMPILER_VERSION VERSION_LESS 15)
  add_compile_options($<$<COMPILE_LANGUAGE:CXX>:-include${CMAKE_CURRENT_LIST_DIR}/SourceLocationShim.h>)
endif()
# Checksums of packed blocks are not enforced, so that mutated blocks reach
# the readers behind them (see Q_Pack.cpp).
add_compile_definitions(FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION)
