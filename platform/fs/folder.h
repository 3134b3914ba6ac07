// Folders as the folder chooser needs them: made one level at a time, removed only when empty.
// Results are 0 or an errno value.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace fs {

// Whether `path` is a folder (a link counts as what it points to).
bool FolderExists(const std::string& path);

// Makes the folder `name` inside the folder `parent`. A name of several parts ("a/b") makes its
// last part inside the existing folders before it, but no part may be empty, "." or "..", and no
// part before the last may be a link: nothing outside `parent` is made or reached.
int CreateFolderIn(const std::string& parent, std::string_view name);

// Removes the folder at `path` when it is empty; never the root, never what a link points to.
int RemoveEmptyFolder(const std::string& path);

// Whether the folder at `path` holds at least one folder or link to a folder ("." and ".." aside);
// false when it cannot be read.
bool HoldsFolder(const std::string& path);

// The names of the folders and links to folders in the folder at `path` ("." and ".." aside), in
// no particular order. Returns 0 or an errno value.
int ListFolders(const std::string& path, std::vector<std::string>& names);

}  // namespace fs
