#pragma once

#include <QLibrary>

namespace runtime {

// A shared library that the program loads when it first needs it rather than at start: every
// library linked to the program is mapped before its first window can show.
class LateLibrary
{
public:
    LateLibrary(const char *name, int majorVersion)
        : m_library(QString::fromLatin1(name), majorVersion)
    {
    }

    bool load() { return m_library.load(); }

    // Sets `function` to the library's function of that name; false when it has none.
    template <typename Function>
    bool resolve(const char *symbol, Function &function)
    {
        function = reinterpret_cast<Function>(m_library.resolve(symbol));
        return function != nullptr;
    }

private:
    QLibrary m_library;
};

// A library's functions, loaded at the first call: `Functions` is a struct of function
// pointers with `static bool resolve(LateLibrary &, Functions &)`. nullptr when the library,
// or one of the functions, is missing.
//
//   struct PulseSimple {
//       decltype(&pa_simple_new) open = nullptr;
//       static bool resolve(LateLibrary &library, PulseSimple &f)
//       { return library.resolve("pa_simple_new", f.open); }
//   };
//   const PulseSimple *pulse = lateFunctions<PulseSimple>("pulse-simple", 0); // .so.0
template <typename Functions>
const Functions *lateFunctions(const char *name, int majorVersion)
{
    static const Functions *const loaded = [&]() -> const Functions * {
        static LateLibrary library(name, majorVersion);
        static Functions functions;
        return library.load() && Functions::resolve(library, functions) ? &functions : nullptr;
    }();
    return loaded;
}

} // namespace runtime
