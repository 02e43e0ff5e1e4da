// The bridge between the kit and the accessibility bus (AT-SPI 2 over
// D-Bus, through sd-bus).
//
// One bridge exists per process once a window has shown and a session bus
// is named in the environment; it lives until the process ends. It is the
// kit's accessibility observer: window threads tell it what changed (with
// their window locked), and it turns that into events. Its own thread owns
// the connection to the accessibility bus: it answers clients' calls and
// sends the events. To read an object it locks the object's window (with a
// timeout), through a messenger, so a window that is gone is never
// touched; to act on one (press a button, type) it posts a task to the
// window, which runs it in the window's thread with the window locked, as
// a click would.
//
// Objects get ids as clients first see them; an object's id is dropped
// when the object is deleted. fLock guards the tables and the event queue
// and is never held while waiting for a window's lock.
#pragma once

#include "accessibility/AccessibleNode.h"

#include "interface/AccessibilityObserver.h"

#include <Messenger.h>

#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

struct sd_bus;
struct sd_bus_message;

namespace platform::accessibility {

// One signal to send on the bus: Event.<category>.<member> of the object.
struct PendingEvent {
    std::string path;
    const char* category = "Object"; // Object, Window, Focus
    const char* member = "";
    std::string detail;
    int32 detail1 = 0;
    int32 detail2 = 0;
    // The any_data value: a string, an int32, an object reference, or none.
    enum class Data { kNone, kString, kInt, kReference } data = Data::kNone;
    std::string text;
    int32 number = 0;
};

class Bridge : public AccessibilityObserver {
public:
    Bridge();
    ~Bridge() override;

    // Connects, in a thread of its own, to the bus named by the
    // environment; false when none is named.
    static bool StartFromEnvironment();

    // The observer.
    void WindowChanged(BWindow* window, AccessibleChange change) override;
    void ViewChanged(BView* view, AccessibleChange change, int32 offset, const char* text,
        int32 length) override;
    void MenuItemChanged(BMenuItem* item, AccessibleChange change) override;
    void ObjectGone(const void* object) override;
    void RunTask(BWindow* window, int64 task) override;

    // For the interfaces' handlers, in the bridge's thread.
    sd_bus* Bus() const { return fBus; }
    const std::string& UniqueName() const { return fUniqueName; }
    // The object a path names, with its window locked while work runs:
    // B_OK after running work; B_TIMED_OUT (and nothing run) when its
    // window does not answer in time, B_BAD_VALUE when the path names
    // nothing or its window has quit.
    status_t WithNode(const char* path, const std::function<void(const Node&)>& work);
    // The path of a node (giving it an id), under its window's lock.
    std::string PathOf(const Node& node);
    // The paths of the application's windows that show, in the order they
    // appeared.
    std::vector<std::string> WindowPaths();
    // Runs work in the node's window thread, with the node looked up again
    // there; false when the window is gone.
    bool Post(const char* path, std::function<void(const Node&)> work);
    uint32 InterfacesOfPath(const char* path);

    // The desktop the registry gave when the application was embedded.
    std::string fDesktopName;
    std::string fDesktopPath;
    int32 fApplicationId = 0;

private:
    struct Entry {
        Node node;
        BMessenger window;
        uint32 interfaces = 0;
    };

    void _Run(const std::string& sessionAddress, const std::string& accessibilityAddress);
    bool _Connect(const std::string& sessionAddress, const std::string& accessibilityAddress);
    bool _Register();
    void _Loop();
    void _SendEvents();
    void _Wake();
    // Under fLock.
    uint64 _IdOf(const Node& node);
    std::string _PathOfLocked(const Node& node);
    bool _Lookup(const char* path, Entry* entry, int32* row);
    void _Queue(PendingEvent event);
    void _QueueState(const Node& node, const char* state, bool on);
    void _QueueWindow(BWindow* window, const char* member);

    std::mutex fLock;
    uint64 fNextId = 1;
    std::unordered_map<const void*, uint64> fIds;
    std::unordered_map<uint64, Entry> fEntries;
    std::vector<std::pair<BWindow*, BMessenger>> fWindows;
    std::vector<PendingEvent> fEvents;
    bool fConnected = false;
    int64 fNextTask = 1;
    std::map<int64, std::pair<std::string, std::function<void(const Node&)>>> fTasks;

    int fWakeDescriptor = -1;
    sd_bus* fBus = nullptr;
    std::string fUniqueName;
    std::thread fThread;
};

// The vtables of the interfaces, each in its own file, and the one
// function that installs them on the bus.
int InstallInterfaces(Bridge* bridge);

// Appends the (so) reference of node, or of the null object.
int AppendReference(sd_bus_message* message, Bridge* bridge, const Node& node);
int AppendNullReference(sd_bus_message* message);

} // namespace platform::accessibility
