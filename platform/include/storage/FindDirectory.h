// Well-known folders. On this system they follow the XDG base directory
// rules: the user's settings folder is $XDG_CONFIG_HOME when that is an
// absolute path, else ~/.config.
#pragma once

#include <SupportDefs.h>

class BPath;
class BVolume;

enum directory_which : int32 {
    B_USER_DIRECTORY = 3000, // the home folder ($HOME)
    B_USER_CONFIG_DIRECTORY = 3001, // same as settings here
    B_USER_SETTINGS_DIRECTORY = 3006, // $XDG_CONFIG_HOME or ~/.config
    B_USER_CACHE_DIRECTORY = 3005, // $XDG_CACHE_HOME or ~/.cache
    B_DESKTOP_DIRECTORY = 0, // ~/Desktop
    B_SYSTEM_TEMP_DIRECTORY = 1004, // $TMPDIR or /tmp
};

// Sets `path` to the folder; with `create`, makes it (and the folders above
// it) when missing. `volume` is ignored. B_BAD_VALUE for an unknown folder.
status_t find_directory(
    directory_which which, BPath* path, bool create = false, BVolume* volume = nullptr);
