/*
 * Turns a definition's text into resource entries in a single pass, appending each item's bytes to
 * its entry as soon as the item is read. One Lexer supplies the tokens, and each read consumes
 * one, so the order of the calls is the grammar itself. Version records and the signature are also
 * kept in readable form beside the encoded bytes. Every error goes through Fail, so a caller never
 * receives a partly read definition.
 */
#include "Definition.h"

#include "Files.h"
#include "IconGrid.h"
#include "Lexer.h"

#include <cstdint>
#include <map>
#include <utility>

namespace rescompile {

namespace {

using platform::ResourceEntry;

const std::map<std::string, uint32> kConstants = {
    { "B_SINGLE_LAUNCH", 0x0 },
    { "B_MULTIPLE_LAUNCH", 0x1 },
    { "B_EXCLUSIVE_LAUNCH", 0x2 },
    { "B_BACKGROUND_APP", 0x4 },
    { "B_ARGV_ONLY", 0x8 },
    { "B_DEVELOPMENT_VERSION", 0 },
    { "B_ALPHA_VERSION", 1 },
    { "B_BETA_VERSION", 2 },
    { "B_GAMMA_VERSION", 3 },
    { "B_GOLDEN_MASTER_VERSION", 4 },
    { "B_FINAL_VERSION", 5 },
};

// Shifting puts the lowest byte first whatever the host's byte order: 0x0102 is stored as 02 01 00
// 00.
void Put32(std::vector<uint8>& data, uint32 value)
{
    for (int i = 0; i < 4; i++)
        data.push_back(uint8(value >> (8 * i)));
}

// Fills exactly `room` bytes, so whatever follows keeps a fixed offset. At least one is a zero:
// "Hi" with room 64 gives 2 characters and 62 zeros, while a text of 64 bytes is refused.
void PutText(
    std::vector<uint8>& data, const std::string& text, size_t room, const std::string& where)
{
    if (text.size() >= room)
        Fail(where, "text longer than " + std::to_string(room - 1) + " bytes");
    data.insert(data.end(), text.begin(), text.end());
    data.insert(data.end(), room - text.size(), 0);
}

} // namespace

Definition ReadDefinition(const std::string& path, const std::vector<std::string>& searchFolders)
{
    Lexer lexer(path, ReadText(path));
    Definition definition;
    auto expect = [&](Token::Kind kind, const char* what) {
        Token token = lexer.Next();
        if (token.kind != kind)
            Fail(lexer.Where(token.line), std::string("expected ") + what);
        return token;
    };
    auto number = [&]() -> uint32 {
        Token token = lexer.Next();
        if (token.kind == Token::Number) {
            // Signed and unsigned spellings are both accepted, so -1 and 4294967295 give the same
            // four bytes.
            if (token.number < INT32_MIN || token.number > UINT32_MAX)
                Fail(lexer.Where(token.line), "number out of range");
            return uint32(token.number);
        }
        if (token.kind == Token::Word && kConstants.count(token.text))
            return kConstants.at(token.text);
        Fail(lexer.Where(token.line), "expected a number or a named constant");
    };

    for (Token token = lexer.Next(); token.kind != Token::End; token = lexer.Next()) {
        if (token.kind != Token::Word || token.text != "resource")
            Fail(lexer.Where(token.line), "expected 'resource'");
        ResourceEntry entry;
        entry.type = uint32(expect(Token::FourCC, "a type code such as 'MIMS'").number);
        // Values above INT32_MAX wrap to negative ids: 0xFFFFFFFF and -1 are the same id to the
        // duplicate check below.
        entry.id = int32(number());
        entry.name = expect(Token::Text, "the resource's name in quotes").text;
        expect(Token::Open, "'{'");
        // A missing '}' ends in an error, not an endless loop, because the End token is not a
        // Word.
        for (Token item = lexer.Next(); item.kind != Token::Close; item = lexer.Next()) {
            std::string where = lexer.Where(item.line);
            if (item.kind != Token::Word)
                Fail(where, "expected string, uint32, version, icon or '}'");
            if (item.text == "string") {
                std::string text = expect(Token::Text, "a quoted text").text;
                entry.data.insert(entry.data.end(), text.begin(), text.end());
                entry.data.push_back(0);
                // Later strings still go into the data but do not replace a signature already
                // found.
                if (entry.name == "BEOS:APP_SIG" && definition.signature.empty())
                    definition.signature = text;
            } else if (item.text == "uint32") {
                Put32(entry.data, number());
            } else if (item.text == "version") {
                VersionRecord record;
                for (uint32& n : record.numbers)
                    n = number();
                record.shortInfo = expect(Token::Text, "the short text").text;
                record.longInfo = expect(Token::Text, "the long text").text;
                // Five numbers of 4 bytes, then 64 and 256 bytes of text, make the 340-byte
                // record.
                for (uint32 n : record.numbers)
                    Put32(entry.data, n);
                PutText(entry.data, record.shortInfo, 64, where);
                PutText(entry.data, record.longInfo, 256, where);
                definition.versions.push_back(record);
            } else if (item.text == "icon") {
                std::string file = expect(Token::Text, "the icon file in quotes").text;
                uint32 size = number();
                Icon icon = ReadIcon(FindFile(path, file, searchFolders));
                // A match guarantees that the item adds exactly size * size bytes.
                if (icon.width != int(size) || icon.height != int(size))
                    Fail(where,
                        file + " is not " + std::to_string(size) + " x " + std::to_string(size));
                entry.data.insert(entry.data.end(), icon.pixels.begin(), icon.pixels.end());
            } else {
                Fail(where, "unknown item '" + item.text + "'");
            }
        }
        // Runs before the entry is stored, or it would clash with itself. Different types may
        // share ids and names; two empty names within one type clash. The error gives the line of
        // the later 'resource' keyword.
        for (const ResourceEntry& other : definition.entries) {
            if (other.type == entry.type && (other.id == entry.id || other.name == entry.name))
                Fail(lexer.Where(token.line), "two resources of one type share an id or name");
        }
        definition.entries.push_back(std::move(entry));
    }
    return definition;
}

} // namespace rescompile
