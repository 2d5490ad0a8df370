# Cross-compiles for 64-bit Windows with mingw-w64 (Debian: mingw-w64, g++-mingw-w64-x86-64), so
# that product code written as Windows code is built against the real Windows headers.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

# The -posix flavour: the default one has no std::thread or std::mutex.
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)

set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
# The libraries z8_host links, built for Windows by tools/build-windows-libs.
if(Z8_WINDOWS_LIBS_DIR)
  list(APPEND CMAKE_FIND_ROOT_PATH ${Z8_WINDOWS_LIBS_DIR})
endif()
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Windows 10 declarations (HEVC media types, the newer DXGI interfaces).
set(CMAKE_C_FLAGS_INIT "-DWINVER=0x0A00 -D_WIN32_WINNT=0x0A00")
set(CMAKE_CXX_FLAGS_INIT "-DWINVER=0x0A00 -D_WIN32_WINNT=0x0A00")
# Statically linked run time: the binaries need only system DLLs.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static")
