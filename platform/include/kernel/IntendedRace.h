// platform::IntendedRace: marks a stretch of code whose data race is meant,
// so that the thread sanitizer leaves it out of its reports.
//
// Some races are part of a design: clearing an image while a drawing runs
// on it lets a stroke made at the same moment stay or vanish, which is what
// clearing during a drawing means. The sanitizer's report of such a race
// often cannot name the code that is meant to race, because by the time the
// other thread touches the memory that code's own record of it is long gone;
// a suppression by name would then miss it. The reads and writes the calling
// thread makes while an IntendedRace lives are ignored instead. Without the
// thread sanitizer it is nothing. Lives on the stack of one thread.
//
//     {
//         const platform::IntendedRace intended;
//         FillImageGrey(image); // races with the drawing on purpose
//     }
#pragma once

#if defined(__SANITIZE_THREAD__)
extern "C" void AnnotateIgnoreReadsBegin(const char* file, int line);
extern "C" void AnnotateIgnoreReadsEnd(const char* file, int line);
extern "C" void AnnotateIgnoreWritesBegin(const char* file, int line);
extern "C" void AnnotateIgnoreWritesEnd(const char* file, int line);
#endif

namespace platform {

class IntendedRace {
public:
#if defined(__SANITIZE_THREAD__)
    IntendedRace()
    {
        AnnotateIgnoreReadsBegin(__FILE__, __LINE__);
        AnnotateIgnoreWritesBegin(__FILE__, __LINE__);
    }
    ~IntendedRace()
    {
        AnnotateIgnoreWritesEnd(__FILE__, __LINE__);
        AnnotateIgnoreReadsEnd(__FILE__, __LINE__);
    }
#else
    IntendedRace() { }
#endif
    IntendedRace(const IntendedRace&) = delete;
    IntendedRace& operator=(const IntendedRace&) = delete;
};

} // namespace platform
