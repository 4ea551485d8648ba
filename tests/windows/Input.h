// Real input, through the system's input queue, as a user gives it. The
// launcher takes it in its own time: callers wait for the state it should
// lead to.
#pragma once

#include <windows.h>

#include <string>

class Launcher;

// Whether the window is in front, asking for it where it is not. Callers
// ask again while they wait: a request made while another process was
// still being activated can be dropped.
bool AskFront(HWND window);
bool ToFront(HWND window);  // makes a top-level window the foreground one, waiting for it

void MoveMouse(HWND over);
void Click(HWND control);
void Key(WORD vk, bool shift = false);
// Replaces the field's text; false if the field never showed it.
[[nodiscard]] bool Type(HWND edit, const std::wstring& text);
// Starts dropping a file on the window from the desktop, as a file manager
// does (KORVANE_XDND names the helper); false if it could not start.
bool DropFile(const Launcher& app, const std::wstring& file);
