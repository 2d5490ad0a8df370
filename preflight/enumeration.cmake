# Decoder enumeration, included from preflight/CMakeLists.txt. On Linux it runs against the
# stand-in of z8_platform_media, which its tests steer; on Windows against the real platform.
add_library(z8_preflight_enum STATIC ${CMAKE_CURRENT_LIST_DIR}/decoder_enumeration.cpp)
target_include_directories(z8_preflight_enum PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(z8_preflight_enum PUBLIC z8_platform_media)
z8_warnings(z8_preflight_enum)

if(Z8_TESTS AND NOT WIN32)
  add_executable(decoder_enumeration_test ${CMAKE_CURRENT_LIST_DIR}/tests/decoder_enumeration_test.cpp)
  target_link_libraries(decoder_enumeration_test PRIVATE z8_preflight_enum GTest::gtest_main)
  z8_warnings(decoder_enumeration_test)
  gtest_discover_tests(decoder_enumeration_test)
endif()
