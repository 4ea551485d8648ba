// Smaller stand-ins for parts of the static C++ runtime. The originals drag
// in code the launcher never needs: the default terminate handler links the
// whole demangler (about 46 KB), and the helpers that throw the standard
// logic errors link a second, copy-on-write std::string and every exception
// class (about 80 KB together). The program stays as it was: the same
// situations still throw, and the application layer still reports them.
#include "Error.h"

#include <bits/functexcept.h>

#include <cstdlib>
#include <new>

namespace __gnu_cxx {
// Nothing reaches it: the application layer catches every exception.
void __verbose_terminate_handler() { std::abort(); }
}  // namespace __gnu_cxx

namespace std {
void __throw_bad_alloc() { throw bad_alloc(); }
void __throw_bad_array_new_length() { throw bad_array_new_length(); }
void __throw_length_error(const char* what) { throw tk::Error(what); }
void __throw_logic_error(const char* what) { throw tk::Error(what); }
void __throw_out_of_range_fmt(const char* what, ...) { throw tk::Error(what); }
}  // namespace std
