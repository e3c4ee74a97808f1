#pragma once

#include <string>

// Where the side files and the shipped data files are looked for. The places a
// run from the build folder uses come first; an installed program, started by a
// launcher whose working directory is the home folder, then looks beside the
// scene, in the user's configuration folder and in the installed data folder.
// Each lookup gives the first place that has the file (a directory does not
// count), or the first place when none has it, so that opening it fails as a
// missing file always has.

// The scene being opened (its path as given; "" for none). Its folder is the
// second place for the scene's side files.
void setScenePath(const char* scenePath);

// "ViewSize.in", "IN.crvBounds", "IN.Clipping": the working directory, then the
// scene's folder.
std::string sceneSideFile(const char* name);

// "Ondrix.ini": programDir, then the user's configuration folder.
std::string settingsFile();

// Files the program ships ("room.bmp"): the working directory, programDir, then
// the installed data folder.
std::string dataFile(const char* name);

// The folder of the shipped example scenes: the installed data folder's
// "examples", else, for a program of the build folder, the source tree's; ""
// when neither is there. Ends in '/'.
std::string examplesFolder();

// $XDG_CONFIG_HOME/ondrix/, or ~/.config/ondrix/ when XDG_CONFIG_HOME is unset,
// empty or relative; "" when there is no home either. Ends in '/'.
std::string userConfigFolder();

// The data folder of an installed program: the running program's own folder
// (symbolic links resolved) followed by the install layout's path from the
// program folder to the data folder. Ends in '/'; "" when the program's path
// cannot be found.
std::string installedDataFolder();
