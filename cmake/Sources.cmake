# The launcher's sources, listed once: the shipped program, the in-process
# tests and the fuzzer all build from these lists.
get_filename_component(KORVANE_ROOT ${CMAKE_CURRENT_LIST_DIR}/.. ABSOLUTE)

# The launch rules' portable half: builds everywhere.
set(LAUNCHLINE_SOURCES ${KORVANE_ROOT}/launch/LaunchLine.cpp)
# Windows only from here on.
set(LAUNCH_SOURCES ${KORVANE_ROOT}/launch/Launch.cpp)
set(TOOLKIT_SOURCES
    ${KORVANE_ROOT}/toolkit/Dialogs.cpp
    ${KORVANE_ROOT}/toolkit/Dpi.cpp
    ${KORVANE_ROOT}/toolkit/Error.cpp
    ${KORVANE_ROOT}/toolkit/Forms.cpp
    ${KORVANE_ROOT}/toolkit/StdCtrls.cpp
    ${KORVANE_ROOT}/toolkit/SystemLibraries.cpp
    ${KORVANE_ROOT}/toolkit/Text.cpp)
set(UI_SOURCES ${KORVANE_ROOT}/ui/Unit1.cpp)
set(LAUNCHER_INCLUDES ${KORVANE_ROOT}/launch ${KORVANE_ROOT}/toolkit ${KORVANE_ROOT}/ui
    ${KORVANE_ROOT}/resources)
