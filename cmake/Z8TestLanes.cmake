# Every test carries the label of its lane, so that `ctest -L LANE` runs one lane alone:
#   unit     in-process tests of a folder's logic
#   process  the programs and z8_host run as processes, checked by status and streams
#   gpu      tests that drive z8_hdr_compute on the machine's Vulkan device (or its stand-ins)
#   wine     every test of the Windows build, run under Wine
# A test found by gtest_discover_tests is labelled here from its target and folder, so a new test
# executable needs nothing of its own; a test added with add_test names its lane itself.

# The lane of a test target of the current folder.
function(z8_test_lane target out)
  if(WIN32)
    set(lane wine)
  elseif(target MATCHES "process")
    set(lane process)
  elseif(CMAKE_CURRENT_SOURCE_DIR MATCHES "/(hdr_compute|rendition|viewer)(/|$)")
    set(lane gpu)
  else()
    set(lane unit)
  endif()
  set(${out} ${lane} PARENT_SCOPE)
endfunction()

# GoogleTest's own function, with the lane's label added to the tests' properties.
function(gtest_discover_tests target)
  z8_test_lane(${target} lane)
  _gtest_discover_tests(${target} ${ARGN} PROPERTIES LABELS ${lane})
endfunction()
