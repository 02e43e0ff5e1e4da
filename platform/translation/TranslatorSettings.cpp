#include "translation/TranslatorSettings.h"

#include <AtomicFileWriter.h>
#include <Directory.h>
#include <FindDirectory.h>
#include <Path.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>

namespace platform {

namespace {

constexpr const char* kFolderName = "Whirligram";
// Ours are a few lines; more than this is not a settings file of ours.
constexpr size_t kLargestFile = 64 * 1024;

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

namespace {

// The first kLargestFile bytes of the settings file, or nothing when it is
// missing or is not a regular file. Any other kind of file could block the
// reader (a FIFO with no writer) or act on being opened (a device), so the
// kind is checked before opening and again on what was opened (the entry may
// be swapped in between), and the open itself never blocks. A link is
// followed: one to a regular file (as a dotfile manager makes) reads fine.
std::string ReadSettingsFile(const std::string& path)
{
    struct stat info;
    if (path.empty() || stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return std::string();
    int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return std::string();
    std::string text;
    if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
        text.resize(kLargestFile);
        size_t filled = 0;
        while (filled < text.size()) {
            ssize_t got = read(fd, text.data() + filled, text.size() - filled);
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
                break;
            filled += size_t(got);
        }
        text.resize(filled);
    }
    close(fd);
    return text;
}

} // namespace

void TranslatorSettings::Load()
{
    {
        // A change that could not be written stays what the user chose for
        // the rest of the session, rather than the file's older values.
        std::lock_guard<std::mutex> guard(fLock);
        if (fUnsaved)
            return;
    }
    LoadText(ReadSettingsFile(FilePath()));
}

void TranslatorSettings::LoadText(std::string_view text)
{
    std::vector<int32> values;
    for (const SettingDefinition& definition : fDefinitions)
        values.push_back(definition.defaultValue);

    std::istringstream lines { std::string(text.substr(0, kLargestFile)) };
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
    status_t status = Save(values);
    std::lock_guard<std::mutex> guard(fLock);
    fUnsaved = status != B_OK;
    return status;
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
