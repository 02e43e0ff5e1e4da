/*
 * Keeps the process-wide list of windows behind one mutex. Readers get a copy, so they can walk it
 * without holding that mutex while windows come and go.
 */
#include "app/WindowList.h"

#include <algorithm>
#include <mutex>

namespace platform {

namespace {

struct WindowList {
    std::mutex mutex;
    std::vector<WindowEntry> windows;
};

WindowList& TheList()
{
    // Not deleted, so a window destroyed during static destruction still finds the list.
    static WindowList* list = new WindowList;
    return *list;
}

} // namespace

void RegisterWindow(BWindow* window, BLooper* looper)
{
    WindowList& list = TheList();
    std::lock_guard<std::mutex> lock(list.mutex);
    list.windows.push_back({ window, looper });
}

void UnregisterWindow(BWindow* window)
{
    WindowList& list = TheList();
    std::lock_guard<std::mutex> lock(list.mutex);
    // The remaining entries keep their creation order; an unknown window changes nothing.
    list.windows.erase(std::remove_if(list.windows.begin(), list.windows.end(),
                           [&](const WindowEntry& entry) { return entry.window == window; }),
        list.windows.end());
}

std::vector<WindowEntry> WindowSnapshot()
{
    WindowList& list = TheList();
    std::lock_guard<std::mutex> lock(list.mutex);
    return list.windows;
}

} // namespace platform
