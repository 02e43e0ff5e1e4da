/*
 * Turns the URI a drop target wrote into a folder and a file name, and does the path and name work
 * around that. ParseDropUri checks the scheme and host, then decodes the path, and returns with ok
 * still false at the first thing it cannot accept. FileUriFromPath goes the other way, from path
 * to URI. FreeFileName looks names up in an open folder without creating anything.
 */
#include "display/DropLocation.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <vector>

namespace platform {

namespace {

int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool SameHostName(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); i++) {
        if (std::tolower(static_cast<unsigned char>(a[i]))
            != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

bool IsThisHost(std::string_view host, std::string_view hostName)
{
    if (host.empty() || SameHostName(host, "localhost"))
        return true;
    if (hostName.empty())
        return false;
    // For "box.example.org" the short name is "box"; without a dot find gives npos and substr
    // keeps the whole name.
    std::string_view shortName = hostName.substr(0, hostName.find('.'));
    return SameHostName(host, hostName) || SameHostName(host, shortName);
}

} // namespace

DropLocation ParseDropUri(std::string_view property, std::string_view hostName)
{
    DropLocation result;
    std::string_view text = property;
    while (!text.empty() && (text.back() == '\0' || text.back() == '\n' || text.back() == '\r'))
        text.remove_suffix(1);
    if (text.find('\0') != std::string_view::npos || text.substr(0, 5) != "file:")
        return result;
    std::string_view rest = text.substr(5);
    if (rest.substr(0, 2) == "//") {
        size_t slash = rest.find('/', 2);
        if (slash == std::string_view::npos || !IsThisHost(rest.substr(2, slash - 2), hostName))
            return result;
        rest = rest.substr(slash);
    }
    if (rest.empty() || rest[0] != '/')
        return result;

    // Decoded part by part, so that an escaped '/' cannot make a new part.
    std::vector<std::string> parts;
    std::string part;
    // Ends one folder part. It sees decoded text, so "%2E%2E" is refused just like "..". An empty
    // part, as in "/a//b", is skipped.
    auto endPart = [&]() {
        if (part == "." || part == "..")
            return false;
        if (!part.empty())
            parts.push_back(part);
        part.clear();
        return true;
    };
    for (size_t i = 1; i < rest.size(); i++) {
        char c = rest[i];
        if (c == '/') {
            if (!endPart())
                return result;
            continue;
        }
        if (c == '%') {
            // Both digits must lie inside the text: a URI that ends in "%4" is refused.
            if (i + 2 >= rest.size() || HexValue(rest[i + 1]) < 0 || HexValue(rest[i + 2]) < 0)
                return result;
            // "%41" gives 4 * 16 + 1 = 65, the letter 'A'.
            c = char(HexValue(rest[i + 1]) * 16 + HexValue(rest[i + 2]));
            if (c == '\0' || c == '/')
                return result;
            i += 2;
        }
        part += c;
    }
    // The last part is the file; a URI that ends in '/' names a folder.
    if (part.empty() || part == "." || part == "..")
        return result;
    result.name = part;
    // For "/a/b/c.png" parts holds "a" and "b", so the folder becomes "/a/b" and the name "c.png".
    // With no parts the file is in the root folder.
    for (const std::string& folderPart : parts)
        result.folder += "/" + folderPart;
    if (result.folder.empty())
        result.folder = "/";
    result.ok = true;
    return result;
}

std::string ThisHostName()
{
    char name[256] = {};
    // One byte less than the buffer is offered, so the zeroed last byte still ends a name that was
    // cut short.
    if (gethostname(name, sizeof name - 1) != 0)
        return std::string();
    return name;
}

std::string FileUriFromPath(std::string_view path)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string uri = "file://";
    for (unsigned char c : path) {
        if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~' || c == '/') {
            uri += char(c);
        } else {
            uri += '%';
            // The high four bits give the first digit and the low four the second: a space, 0x20,
            // becomes "%20".
            uri += kHex[c >> 4];
            uri += kHex[c & 15];
        }
    }
    return uri;
}

bool FreeFileName(int folderFd, const std::string& name, std::string* freeName)
{
    // Whether something has that name; errors other than "no such entry"
    // leave it unknown, and then nothing is free.
    auto taken = [folderFd](const std::string& candidate, bool* known) {
        struct stat info;
        if (fstatat(folderFd, candidate.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0)
            return true;
        *known = errno == ENOENT;
        return false;
    };
    bool known = true;
    if (!taken(name, &known)) {
        *freeName = name;
        return known;
    }
    // "a.tar.gz" splits into "a.tar" and ".gz", so the next try is "a.tar 2.gz". ".profile" has
    // its only dot in front and counts as all stem, giving ".profile 2".
    size_t dot = name.rfind('.');
    if (dot == 0 || dot == std::string::npos)
        dot = name.size();
    std::string stem = name.substr(0, dot), extension = name.substr(dot);
    for (int number = 2; number <= 9999; number++) {
        std::string candidate = stem + " " + std::to_string(number) + extension;
        if (!taken(candidate, &known)) {
            *freeName = candidate;
            // The loop also ends here on a failed lookup; known is then false and so is the
            // result, although freeName has been set.
            return known;
        }
    }
    return false;
}

} // namespace platform
