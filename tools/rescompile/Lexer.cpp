/*
 * Cuts a definition's text into tokens on demand. Next() first skips blanks and comments, then
 * lets the first character decide the kind of token, and moves fAt past what it took. fAt and
 * fLine are the only state that changes, so tokens come out strictly in order, and at the end of
 * the text further calls keep giving End.
 */
#include "Lexer.h"

#include "Files.h"

#include <cctype>
#include <exception>
#include <utility>

namespace rescompile {

Lexer::Lexer(std::string path, std::string text)
    : fPath(std::move(path))
    , fText(std::move(text))
{
}

std::string Lexer::Where(int line) const
{
    return fPath + ":" + std::to_string(line);
}

Token Lexer::Next()
{
    SkipSpaceAndComments();
    Token token;
    // Taken after the skipping, so it is the line the token starts on, not the one where the
    // previous token ended.
    token.line = fLine;
    if (fAt >= fText.size())
        return token;
    char c = fText[fAt];
    if (c == '{' || c == '}') {
        fAt++;
        token.kind = c == '{' ? Token::Open : Token::Close;
    } else if (c == '"') {
        token.kind = Token::Text;
        token.text = Quoted('"');
    } else if (c == '\'') {
        token.kind = Token::FourCC;
        std::string code = Quoted('\'');
        if (code.empty() || code.size() > 4)
            Fail(Where(token.line), "a type code has one to four characters");
        // Each character shifts the earlier ones up a byte: 'AB' gives 0x4142. The uint8 cast
        // keeps characters above 127 from sign-extending over them.
        for (char k : code)
            token.number = (token.number << 8) | uint8(k);
    } else if (c == '-' || std::isdigit(uint8(c))) {
        size_t used = 0;
        try {
            // Base 0 lets the prefix choose: 0x10 is 16, 010 is 8. A lone '-' or a value beyond 64
            // bits throws and becomes "bad number".
            token.number = std::stoll(fText.substr(fAt), &used, 0);
        } catch (const std::exception&) {
            Fail(Where(token.line), "bad number");
        }
        fAt += used;
        token.kind = Token::Number;
    } else if (std::isalpha(uint8(c)) || c == '_') {
        while (fAt < fText.size() && (std::isalnum(uint8(fText[fAt])) || fText[fAt] == '_'))
            token.text += fText[fAt++];
        token.kind = Token::Word;
    } else {
        Fail(Where(fLine), std::string("unexpected '") + c + "'");
    }
    return token;
}

void Lexer::SkipSpaceAndComments()
{
    while (fAt < fText.size()) {
        char c = fText[fAt];
        if (c == '\n') {
            fLine++;
            fAt++;
        } else if (std::isspace(uint8(c))) {
            fAt++;
        } else if (c == '#') {
            // Stops before the newline so that the outer loop counts it; otherwise later line
            // numbers would be too low.
            while (fAt < fText.size() && fText[fAt] != '\n')
                fAt++;
        } else {
            break;
        }
    }
}

std::string Lexer::Quoted(char quote)
{
    std::string out;
    // Expects fAt on the opening quote and returns with it just past the closing one. A quotation
    // may not span lines, so fLine needs no change here.
    fAt++;
    while (true) {
        if (fAt >= fText.size() || fText[fAt] == '\n')
            Fail(Where(fLine), "unterminated quotation");
        char c = fText[fAt++];
        if (c == quote)
            return out;
        if (c == '\\') {
            if (fAt >= fText.size())
                Fail(Where(fLine), "unterminated quotation");
            char e = fText[fAt++];
            switch (e) {
            case 'n':
                out += '\n';
                break;
            case 't':
                out += '\t';
                break;
            case '\\':
            case '"':
            case '\'':
                out += e;
                break;
            default:
                Fail(Where(fLine), std::string("unknown escape \\") + e);
            }
        } else {
            out += c;
        }
    }
}

} // namespace rescompile
