# The launcher's sources, listed once: the shipped program, the in-process
# tests and the fuzzer all build from these lists.
get_filename_component(KORVANE_ROOT ${CMAKE_CURRENT_LIST_DIR}/.. ABSOLUTE)

# The portable rooms: they build everywhere and are unit-tested natively.
# Numbers and lists as text.
set(TEXT_SOURCES ${KORVANE_ROOT}/text/Text.cpp)
# An IPv4 address as four numbers.
set(NET_SOURCES ${KORVANE_ROOT}/net/Ipv4.cpp)
# The launch rules' portable half.
set(LAUNCHLINE_SOURCES ${KORVANE_ROOT}/launch/LaunchLine.cpp)
# What became of a started ps2client, judged portably, and what each look
# does about it.
set(JUDGE_SOURCES ${KORVANE_ROOT}/watch/Judge.cpp ${KORVANE_ROOT}/watch/Watchlist.cpp)
# What the player is told, built from what those decided, and Run's steps.
set(MESSAGES_SOURCES ${KORVANE_ROOT}/ui/Messages.cpp ${KORVANE_ROOT}/ui/RunSteps.cpp)
set(PORTABLE_SOURCES ${TEXT_SOURCES} ${NET_SOURCES} ${LAUNCHLINE_SOURCES} ${JUDGE_SOURCES} ${MESSAGES_SOURCES})
set(PORTABLE_INCLUDES ${KORVANE_ROOT}/text ${KORVANE_ROOT}/net ${KORVANE_ROOT}/launch ${KORVANE_ROOT}/watch
    ${KORVANE_ROOT}/ui)

# Windows only from here on.
# System DLLs loaded from the system folder only, found at run time.
set(SYSTEM_SOURCES ${KORVANE_ROOT}/system/SystemLibraries.cpp)
# UTF-8 to UTF-16 and back, where a system call is made.
set(UTF16_SOURCES ${KORVANE_ROOT}/text/Utf16.cpp)
set(LAUNCH_SOURCES ${KORVANE_ROOT}/launch/Launch.cpp)
set(WATCH_SOURCES ${KORVANE_ROOT}/watch/Watch.cpp)
set(TOOLKIT_SOURCES
    ${KORVANE_ROOT}/toolkit/Aside.cpp
    ${KORVANE_ROOT}/toolkit/Controls.cpp
    ${KORVANE_ROOT}/toolkit/Dialogs.cpp
    ${KORVANE_ROOT}/toolkit/Dpi.cpp
    ${KORVANE_ROOT}/toolkit/Error.cpp
    ${KORVANE_ROOT}/toolkit/ExtCtrls.cpp
    ${KORVANE_ROOT}/toolkit/Forms.cpp
    ${KORVANE_ROOT}/toolkit/StdCtrls.cpp)
set(UI_SOURCES ${KORVANE_ROOT}/ui/Unit1.cpp)
# Every room of the launcher, portable ones included, in one list: the
# shipped program and the in-process tests build from it.
set(LAUNCHER_SOURCES ${UI_SOURCES} ${TOOLKIT_SOURCES} ${LAUNCH_SOURCES} ${WATCH_SOURCES} ${UTF16_SOURCES}
    ${SYSTEM_SOURCES} ${PORTABLE_SOURCES})
set(LAUNCHER_INCLUDES ${PORTABLE_INCLUDES} ${KORVANE_ROOT}/system ${KORVANE_ROOT}/toolkit ${KORVANE_ROOT}/ui
    ${KORVANE_ROOT}/resources)

# How the shipped program is compiled and linked, and the in-process tests
# with it: small (optimised for size first, and as one whole at the link,
# in one partition, so the same sources give the same bytes), without
# exceptions, RTTI or unwind tables (failures travel as values),
# function-local statics unguarded (each is first reached on the window's
# thread: what Run's checks use aside is made at start-up), and the C and
# C++ runtimes linked in.
set(KORVANE_LEAN_OPTIONS -Oz -flto -flto-partition=one -ffunction-sections -fdata-sections
    -fno-asynchronous-unwind-tables -fno-unwind-tables
    $<$<COMPILE_LANGUAGE:CXX>:-fno-exceptions>
    $<$<COMPILE_LANGUAGE:CXX>:-fno-rtti>
    $<$<COMPILE_LANGUAGE:CXX>:-fno-threadsafe-statics>)
set(KORVANE_LEAN_LINK_OPTIONS -Oz -flto -flto-partition=one -static -static-libgcc -static-libstdc++ -Wl,--gc-sections)
# What is left of the C++ runtime's throwing paths.
set(LEAN_RUNTIME_SOURCES ${KORVANE_ROOT}/app/LeanRuntime.cpp)
