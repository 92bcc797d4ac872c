// Folder and file parts of the paths the wizards show in their text boxes, and where their file
// dialogs start. Paths are split on "/" only: the programs run on Linux, where a backslash is an
// ordinary file-name character.
#pragma once

#include <string>
#include <string_view>

namespace wizard {

// The folder of `path`: the text before its last "/", or "/" for a file in the root folder;
// empty when the path holds no "/" (the remembered folder is then left as it was).
std::string GetPath(std::string_view path);

// The folder a file dialog starts in, for the folder remembered for it. The remembered folders
// are the program's own folder until the user chooses another; that is kept where the program's
// folder can be written, else (an installed program, whose folder is not the user's) the dialog
// starts in the folder of the database file in use, or in the home folder when no database is
// in use or it lies in the program's folder too. Folders are compared as given, without a
// trailing "/".
std::string DialogStartFolder(const std::string& remembered, const std::string& programFolder,
                              bool programFolderWritable, const std::string& databaseFile,
                              const std::string& home);

}  // namespace wizard
