// The words of a resource definition: names, numbers (decimal, 0x
// hexadecimal, negative), "quoted text" knowing \" \\ \' \n and \t,
// 'TYPE' codes of one to four characters, and braces. '#' starts a
// comment that runs to the end of the line.
#pragma once

#include <SupportDefs.h>

#include <string>

namespace rescompile {

struct Token {
    enum Kind { End, Word, Number, Text, FourCC, Open, Close } kind = End;
    std::string text; // of a Word or a Text
    int64 number = 0; // of a Number, or a FourCC's characters big-endian
    int line = 0;
};

// Reads one definition's text from the start; Next() gives End at the end
// of the text and throws a Failure at a word it cannot read.
class Lexer {
public:
    Lexer(std::string path, std::string text);

    // "path:line", for messages about the token read on that line.
    std::string Where(int line) const;

    Token Next();

private:
    void SkipSpaceAndComments();
    std::string Quoted(char quote);

    std::string fPath;
    std::string fText;
    size_t fAt = 0;
    int fLine = 1;
};

} // namespace rescompile
