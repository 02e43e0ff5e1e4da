// Scratch folders for tests that write files or give a program a home.
//
// A program a test starts may mount something inside its scratch folder (a
// file manager's session puts a FUSE folder under $XDG_RUNTIME_DIR/gvfs),
// and a mount whose server is gone answers every call with "Transport
// endpoint is not connected". Removal here unmounts what is left first and
// never throws, so that a test's clean-up cannot fail the test or leave a
// stale mount behind.
#pragma once

#include <string>

namespace test {

// Unmounts whatever is mounted at or below path (deepest first), then
// removes path and everything in it. Returns "" when it is gone (or was
// never there), otherwise what stood in the way.
std::string RemoveTree(const std::string& path);

// A fresh folder /tmp/whirligram-<name>-XXXXXX, removed with RemoveTree
// when the object goes; Path() is empty when it could not be made.
class ScratchFolder {
public:
    explicit ScratchFolder(const std::string& name);
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::string& Path() const { return fPath; }
    std::string operator/(const std::string& name) const { return fPath + "/" + name; }

private:
    std::string fPath;
};

} // namespace test
