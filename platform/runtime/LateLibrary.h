#pragma once

#include <QLibrary>

namespace runtime {

// A shared library that the program loads when it first needs it rather than at start: every
// library linked to the program is mapped before its first window can show.
//
//   static runtime::LateLibrary library("pulse-simple", 0); // libpulse-simple.so.0
//   if (library.load() && library.resolve("pa_simple_new", open) && ...)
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

} // namespace runtime
