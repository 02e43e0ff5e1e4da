/*
 * Joins an entry's folder and name into one path, adding no second slash when the folder is the
 * root.
 */
#include <Entry.h>

#include <cstring>

std::string entry_ref::Path() const
{
    if (name.empty() || name == ".")
        return directory;
    if (directory == "/")
        return "/" + name;
    return directory + "/" + name;
}

status_t entry_ref::set_name(const char* newName)
{
    if (newName == nullptr)
        return B_BAD_VALUE;
    name = newName;
    return B_OK;
}
