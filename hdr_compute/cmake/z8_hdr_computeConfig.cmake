# Package of z8_hdr_compute: find_package(z8_hdr_compute) gives the imported target z8::hdr_compute.
include(${CMAKE_CURRENT_LIST_DIR}/z8_hdr_compute_targets.cmake)
