#include "translation/TranslatorSettings.h"

#include <AtomicFileWriter.h>
#include <Directory.h>
#include <FindDirectory.h>
#include <Path.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

namespace platform {

namespace {

constexpr const char* kFolderName = "Whirligram";
constexpr std::streamsize kLargestFile = 64 * 1024;

std::string Trim(const std::string& text)
{
    size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos)
        return std::string();
    size_t last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

// A whole decimal number and nothing else.
bool ParseNumber(const std::string& text, long* value)
{
    if (text.empty())
        return false;
    errno = 0;
    char* end = nullptr;
    *value = strtol(text.c_str(), &end, 10);
    return errno == 0 && end != nullptr && *end == '\0';
}

} // namespace

TranslatorSettings::TranslatorSettings(
    const char* fileName, std::initializer_list<SettingDefinition> definitions)
    : fFileName(fileName)
    , fDefinitions(definitions)
{
    for (const SettingDefinition& definition : fDefinitions)
        fValues.push_back(definition.defaultValue);
}

std::string TranslatorSettings::FilePath() const
{
    BPath path;
    if (find_directory(B_USER_SETTINGS_DIRECTORY, &path) != B_OK)
        return std::string();
    path.Append(kFolderName);
    path.Append(fFileName.c_str());
    return path.Path();
}

int32 TranslatorSettings::IndexOf(const char* key) const
{
    for (size_t i = 0; i < fDefinitions.size(); i++) {
        if (strcmp(fDefinitions[i].key, key) == 0)
            return int32(i);
    }
    return -1;
}

void TranslatorSettings::Load()
{
    std::vector<int32> values;
    for (const SettingDefinition& definition : fDefinitions)
        values.push_back(definition.defaultValue);

    std::ifstream in(FilePath(), std::ios::binary);
    if (in) {
        std::string text(size_t(kLargestFile), '\0');
        in.read(text.data(), kLargestFile);
        text.resize(size_t(in.gcount()));
        std::istringstream lines(text);
        std::string line;
        while (std::getline(lines, line)) {
            size_t equals = line.find('=');
            if (equals == std::string::npos || Trim(line)[0] == '#')
                continue;
            int32 index = IndexOf(Trim(line.substr(0, equals)).c_str());
            long value;
            if (index < 0 || !ParseNumber(Trim(line.substr(equals + 1)), &value))
                continue;
            const SettingDefinition& definition = fDefinitions[size_t(index)];
            if (value >= definition.minimum && value <= definition.maximum)
                values[size_t(index)] = int32(value);
        }
    }
    std::lock_guard<std::mutex> guard(fLock);
    fValues = values;
}

int32 TranslatorSettings::Value(const char* key) const
{
    std::lock_guard<std::mutex> guard(fLock);
    int32 index = IndexOf(key);
    return index < 0 ? 0 : fValues[size_t(index)];
}

status_t TranslatorSettings::SetValue(const char* key, int32 value)
{
    std::vector<int32> values;
    {
        std::lock_guard<std::mutex> guard(fLock);
        int32 index = IndexOf(key);
        if (index < 0)
            return B_BAD_VALUE;
        const SettingDefinition& definition = fDefinitions[size_t(index)];
        if (value < definition.minimum || value > definition.maximum)
            return B_BAD_VALUE;
        fValues[size_t(index)] = value;
        values = fValues;
    }
    return Save(values);
}

status_t TranslatorSettings::GetRange(const char* key, int32* minimum, int32* maximum) const
{
    int32 index = IndexOf(key);
    if (index < 0 || minimum == nullptr || maximum == nullptr)
        return B_BAD_VALUE;
    *minimum = fDefinitions[size_t(index)].minimum;
    *maximum = fDefinitions[size_t(index)].maximum;
    return B_OK;
}

status_t TranslatorSettings::Save(const std::vector<int32>& values) const
{
    BPath folder;
    status_t status = find_directory(B_USER_SETTINGS_DIRECTORY, &folder, true);
    if (status != B_OK)
        return status;
    folder.Append(kFolderName);
    status = create_directory(folder.Path(), 0700);
    if (status != B_OK)
        return status;

    std::string text;
    for (size_t i = 0; i < fDefinitions.size(); i++)
        text += std::string(fDefinitions[i].key) + "=" + std::to_string(values[i]) + "\n";
    AtomicFileWriter writer(FilePath().c_str());
    if (writer.InitCheck() != B_OK)
        return writer.InitCheck();
    status = writer.File()->WriteExactly(text.data(), text.size());
    if (status != B_OK)
        return status;
    return writer.Commit();
}

} // namespace platform
