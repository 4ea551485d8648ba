// Drives the real launcher as a user would, each concern in a file of its
// own: the window's design (Design.h), waits (Pacing.h), files (Files.h),
// the sandbox and the stand-in's records (Sandbox.h), the launcher's
// process and window (Launcher.h), reading windows (Inspect.h), mouse and
// keyboard and drops (Input.h), the Open dialog (OpenDialog.h), what a
// process holds (Probes.h), a console on a loopback address (Console.h).
#pragma once

#include "Console.h"
#include "Design.h"
#include "Files.h"
#include "Input.h"
#include "Inspect.h"
#include "Launcher.h"
#include "OpenDialog.h"
#include "Pacing.h"
#include "Probes.h"
#include "Sandbox.h"
