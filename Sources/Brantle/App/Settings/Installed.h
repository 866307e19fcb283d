#pragma once
// The one installed object of a process-wide kind (the registrar of hot keys,
// the settings store...): Program (Brantle/Program.h) makes it and installs it
// for the program's life, a test installs its own for the test's. Installing nests: ending an
// installation brings back the one before. Main thread only.

#include <cstdio>
#include <cstdlib>
#include <utility>

namespace brantle {

template <class T> class Installed {
public:
    // The installed object; none installed is a programming error.
    static T& get(const char* what)
    {
        if (!s_current) {
            std::fprintf(stderr, "%s used before one was installed\n", what);
            std::abort();
        }
        return *s_current;
    }

    // An object going away stops being the installed one.
    static void forget(const T* object)
    {
        if (s_current == object)
            s_current = nullptr;
    }

    // Makes an object the installed one for the lifetime of the installation.
    class Installation {
    public:
        explicit Installation(T& object)
            : m_previous(std::exchange(s_current, &object))
        {
        }
        ~Installation() { s_current = m_previous; }
        Installation(const Installation&) = delete;
        Installation& operator=(const Installation&) = delete;

    private:
        T* m_previous;
    };

private:
    static inline T* s_current = nullptr;
};

} // namespace brantle
