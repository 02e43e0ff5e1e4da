/*
 * Turns a template into a finished file: it checks the definition, prepares a text for each key,
 * then makes one pass over the template per key. The output is written last, so an earlier failure
 * leaves an existing file untouched.
 */
#include "Fill.h"

#include "Files.h"

#include <utility>

namespace rescompile {

namespace {

std::string EscapeXml(const std::string& text)
{
    std::string out;
    // Going character by character over the input keeps the ampersands added here from being
    // escaped again: "a<b" becomes "a&lt;b".
    for (char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

} // namespace

void Fill(const Definition& definition, const std::string& templatePath, const std::string& path)
{
    if (definition.versions.empty() || definition.signature.empty())
        Fail(templatePath, "the definition has no version record or no signature");
    const VersionRecord& app = definition.versions.front();
    // No @VERSION@: the record's numbers are the application's own version
    // record, not the release that software centres show (the build gives
    // that from the project's version).
    const std::pair<std::string, std::string> replacements[] = {
        { "@SIGNATURE@", definition.signature },
        { "@SHORT_INFO_XML@", EscapeXml(app.shortInfo) },
        { "@LONG_INFO_XML@", EscapeXml(app.longInfo) },
        { "@SHORT_INFO@", app.shortInfo },
        { "@LONG_INFO@", app.longInfo },
    };
    std::string text = ReadText(templatePath);
    for (const auto& [key, value] : replacements) {
        // The search resumes after the inserted value, so a value that contains its own key cannot
        // make the loop endless.
        for (size_t at = text.find(key); at != std::string::npos;
             at = text.find(key, at + value.size()))
            text.replace(at, key.size(), value);
    }
    WriteText(path, text);
}

} // namespace rescompile
