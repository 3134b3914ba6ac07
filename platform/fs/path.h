// Path texts: UTF-8 byte strings with "/" as the separator. No byte of a multi-byte UTF-8
// character is below 0x80, so none of them is ever taken for a separator or a dot.
#pragma once

#include <string>
#include <string_view>

namespace fs {

// Everything after the last "/" (the whole text when there is none).
std::string_view FileNamePart(std::string_view path);

// `path` with the extension of its file-name part (the text from the last "." in it) replaced by
// `extension`, written as given; appended when the name has none.
std::string ChangeFileExt(std::string_view path, std::string_view extension);

// The folder path form of an absolute path: every folder name followed by one "/", no two
// separators in a row, no "." names; letter case is kept. The root is "/". A relative path
// gives "".
std::string FolderPathForm(std::string_view absolute);

// The user's home folder in the folder path form: $HOME when it is absolute, else the password
// database's entry, else the root.
std::string DefaultTargetFolder();

// Whether something that is not a folder exists at `path` (a link counts as what it points to).
bool FileExists(const std::string& path);

}  // namespace fs
