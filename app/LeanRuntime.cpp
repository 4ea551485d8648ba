// The pieces of the C++ runtime that would bring exceptions back. The
// program is built without them: failures travel as values. What is left
// of the runtime's throwing paths ends the program at once, with the
// reason in a box.
//
// Nothing in this program reaches them: the standard library calls the
// __throw_* helpers only for impossible sizes and indexes (a string or
// vector longer than memory, an out-of-range at()), which the program's
// few short strings and fixed tables never ask for; and an allocation
// that fails leaves nothing sensible to do but stop.
#include <windows.h>

#include <bits/functexcept.h>

#include <cstdlib>
#include <cwchar>
#include <iterator>
#include <new>

namespace {

// The launcher's own words are Russian, so the box takes them wide.
[[noreturn]] void Stop(const wchar_t* reason) {
    FatalAppExitW(0, reason);
    std::abort();
}

// The library's own reason, in ASCII, after the launcher's words.
[[noreturn]] void Stop(const char* what) {
    wchar_t reason[160] = L"run-korvane: внутренняя ошибка: ";
    size_t at = wcslen(reason);
    for (size_t i = 0; what && what[i] && at + 1 < std::size(reason); ++i) reason[at++] = wchar_t(what[i] & 0x7F);
    reason[at] = 0;
    Stop(reason);
}

constexpr wchar_t kOutOfMemory[] = L"run-korvane: не хватило памяти.";

void* Allocate(std::size_t size) {
    if (void* p = std::malloc(size ? size : 1)) return p;
    Stop(kOutOfMemory);
}

}  // namespace

// The library's own operator new throws bad_alloc, which links the whole
// exception runtime.
void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace std {
// All of the runtime's throwing helpers, so that none of its own (and the
// exception machinery behind them) is linked in, whatever library needs them.
void __throw_bad_alloc() { Stop(kOutOfMemory); }
void __throw_bad_array_new_length() { Stop(kOutOfMemory); }
void __throw_bad_cast() { Stop("bad cast"); }
void __throw_bad_typeid() { Stop("bad typeid"); }
void __throw_bad_exception() { Stop("bad exception"); }
void __throw_logic_error(const char* what) { Stop(what); }
void __throw_domain_error(const char* what) { Stop(what); }
void __throw_invalid_argument(const char* what) { Stop(what); }
void __throw_length_error(const char* what) { Stop(what); }
void __throw_out_of_range(const char* what) { Stop(what); }
void __throw_out_of_range_fmt(const char* what, ...) { Stop(what); }
void __throw_runtime_error(const char* what) { Stop(what); }
void __throw_range_error(const char* what) { Stop(what); }
void __throw_overflow_error(const char* what) { Stop(what); }
void __throw_underflow_error(const char* what) { Stop(what); }
}  // namespace std

// The C runtime's own reports a math error on a console the launcher does
// not have (and it does no math): 0 leaves each error to the default.
extern "C" int __cdecl _matherr(struct _exception*) { return 0; }
