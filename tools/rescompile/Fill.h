// Fills a template (a desktop entry, a software centre's metadata) with
// the application's identity from its definition.
#pragma once

#include "Definition.h"

#include <string>

namespace rescompile {

// Copies the template to `path`, replacing @SIGNATURE@, @SHORT_INFO@ and
// @LONG_INFO@ with the signature and the first version record's texts, and
// @SHORT_INFO_XML@, @LONG_INFO_XML@ with those texts escaped for XML. Fails
// when the definition has no version record or no signature.
void Fill(const Definition& definition, const std::string& templatePath, const std::string& path);

} // namespace rescompile
