// platform::TranslatorSettings: the few whole-number settings of one
// translator, kept in a small text file of its own,
// <settings folder>/Whirligram/<file name>, one "key=value" a line.
//
// The file is read afresh by Load (each translation calls it) and written
// at once by SetValue (the settings view calls it on every change), through
// an AtomicFileWriter, so that a reader never sees half a file. A missing
// or damaged file, an unknown key, a value that is not a number or lies
// outside its range: each gives that key's default, never an error.
//
// One object per translator, shared by the thread that translates and the
// one that shows the settings view: its values are guarded by a lock of
// its own.
#pragma once

#include <SupportDefs.h>

#include <initializer_list>
#include <mutex>
#include <string>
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

    // Replaces the values with the file's (or the defaults).
    void Load();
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
};

} // namespace platform
