# x86_64 Windows with POSIX threads: GoogleTest needs std::mutex. Only the
# test programs use it; the launcher keeps the leaner win32 thread model.
include(${CMAKE_CURRENT_LIST_DIR}/mingw-x86_64.cmake)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
