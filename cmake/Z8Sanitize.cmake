# Sanitizers apply to everything in the build so that the whole suite runs instrumented.
if(Z8_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined -fno-sanitize-recover=all)
endif()

# A fuzz target links libFuzzer's main in a fuzz build; elsewhere it links a small
# driver that replays its seed files, so the seeds run as an ordinary test.
function(z8_fuzz_target name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;SEEDS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS})
  z8_warnings(${name})
  if(Z8_FUZZ)
    target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    # tools/test-all runs every target listed here with its seed folders.
    list(JOIN ARG_SEEDS " " seeds)
    file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/fuzz-targets/${name}.txt
         CONTENT "$<TARGET_FILE:${name}> ${seeds}\n")
  else()
    target_sources(${name} PRIVATE ${PROJECT_SOURCE_DIR}/testing/fuzz_replay_main.cpp)
    if(Z8_TESTS AND ARG_SEEDS)
      add_test(NAME ${name}_seeds COMMAND ${name} ${ARG_SEEDS})
      # Every committed seed replayed through the target: a unit test of the code it fuzzes.
      z8_test_lane(${name} lane)
      set_tests_properties(${name}_seeds PROPERTIES LABELS ${lane})
    endif()
  endif()
endfunction()

if(Z8_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()
