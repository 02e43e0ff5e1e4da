// platform::TranslatorSettings: the few whole-number settings of one
// translator, kept in a small text file of its own,
// <settings folder>/Whirligram/<file name>, one "key=value" a line.
//
// The file is read afresh by Load (each translation calls it) and written
// at once by SetValue (the settings view calls it on every change), through
// an AtomicFileWriter, so that a reader never sees half a file. A missing
// or damaged file, an unknown key, a value that is not a number or lies
// outside its range: each gives that key's default, never an error. Only
// a regular file is read, never blocking, and only its first 64 KiB.
//
// When SetValue cannot write the file (the settings folder is a file, the
// file is a folder, the disk is full), the values set stay in memory and
// Load keeps them instead of reading the file, until a later SetValue
// writes them: a choice made in the settings view holds for the session.
//
// One object per translator, shared by the thread that translates and the
// one that shows the settings view: its values are guarded by a lock of
// its own.
#pragma once

#include <SupportDefs.h>

#include <initializer_list>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

struct SettingDefinition {
    const char* key;
    int32 defaultValue;
    int32 minimum;
    int32 maximum;
};

class TranslatorSettings {
public:
    TranslatorSettings(const char* fileName, std::initializer_list<SettingDefinition> definitions);

    // Replaces the values with the file's (or the defaults), unless a
    // change could not be written (see above).
    void Load();
    // Replaces the values with those in `text`, in the file's format (Load
    // reads the file into this).
    void LoadText(std::string_view text);
    // The value last loaded or set; the default of an unknown key is 0.
    int32 Value(const char* key) const;
    // Sets a value (B_BAD_VALUE for an unknown key or one out of range)
    // and writes the file at once; the value holds even if writing fails.
    status_t SetValue(const char* key, int32 value);
    // The range a key accepts; B_BAD_VALUE for an unknown key.
    status_t GetRange(const char* key, int32* minimum, int32* maximum) const;

    // The file's path, made from the settings folder at each call (so that
    // a changed $XDG_CONFIG_HOME is followed).
    std::string FilePath() const;

private:
    int32 IndexOf(const char* key) const;
    status_t Save(const std::vector<int32>& values) const;

    mutable std::mutex fLock;
    std::string fFileName;
    std::vector<SettingDefinition> fDefinitions;
    std::vector<int32> fValues;
    bool fUnsaved = false; // the last SetValue could not write the file
};

} // namespace platform
