// Files the tests make, read and remove.
#pragma once

#include "Tree.h"

#include <string>

// The whole file; empty when it cannot be read.
std::string Slurp(const std::wstring& path);
// Writes content to path (throws if it cannot); returns path.
std::wstring MakeFile(const std::wstring& path, const std::string& content);
void MakeFolder(const std::wstring& path);
// A small disc image at path, its folder made too; returns path.
std::wstring MakeImage(const std::wstring& path, const std::string& content = "the game's disc image");
// A share as Wine serves one: \\server\share is the folder
// dosdevices\unc\server\share of the prefix (WINEPREFIX); returns that folder.
std::wstring MakeShare(const std::wstring& server, const std::wstring& share);
// Copies a file (throws if it cannot).
void CopyTo(const std::wstring& from, const std::wstring& to);
