# Headers-only reading: in-process and process tests, the fuzz target with its seed tool, and the
# benchmark.
if(NOT WIN32)
add_executable(headers_only_tests
  header_file_test.cpp
  headers_only_process_test.cpp
)
target_link_libraries(headers_only_tests PRIVATE z8_preflight_core z8_testing GTest::gtest_main)
target_compile_definitions(headers_only_tests PRIVATE PREFLIGHT_PATH="$<TARGET_FILE:preflight>")
add_dependencies(headers_only_tests preflight)
z8_warnings(headers_only_tests)
gtest_discover_tests(headers_only_tests)
endif()

z8_fuzz_target(fuzz_header_file
  SOURCES fuzz_header_file.cpp
  LIBS z8_preflight_core
  SEEDS ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_seeds/header_file)

# Regenerates the committed seeds: build make_header_file_seeds, run it with the seed folder.
add_executable(make_header_file_seeds make_header_file_seeds.cpp)
target_link_libraries(make_header_file_seeds PRIVATE z8_testing)
z8_warnings(make_header_file_seeds)

# Run by hand, never as a test.
if(Z8_BENCH)
  find_package(benchmark REQUIRED)
  add_executable(headers_only_bench ${CMAKE_CURRENT_SOURCE_DIR}/../bench/headers_only_bench.cpp)
  target_include_directories(headers_only_bench PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(headers_only_bench PRIVATE z8_preflight_core z8_testing benchmark::benchmark)
  z8_warnings(headers_only_bench)
endif()
