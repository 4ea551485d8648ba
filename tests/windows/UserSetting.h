// A value of the user's registry, read by every process started from now
// on, changed for a test and put back afterwards: the earlier value, or
// none. Header-only, for the in-process tests too.
#pragma once

#include <windows.h>

#include <vector>

class UserSetting {
public:
    UserSetting(const wchar_t* key, const wchar_t* name) : key_(key), name_(name) {
        DWORD size = 0;
        had_ = RegGetValueW(HKEY_CURRENT_USER, key, name, RRF_RT_ANY, &type_, nullptr, &size) == ERROR_SUCCESS;
        saved_.resize(size);
        if (had_) RegGetValueW(HKEY_CURRENT_USER, key, name, RRF_RT_ANY, nullptr, saved_.data(), &size);
    }
    UserSetting(const wchar_t* key, const wchar_t* name, DWORD type, const void* data, DWORD size)
        : UserSetting(key, name) {
        Set(type, data, size);
    }
    ~UserSetting() {
        if (had_)
            RegSetKeyValueW(HKEY_CURRENT_USER, key_, name_, type_, saved_.data(), DWORD(saved_.size()));
        else
            RegDeleteKeyValueW(HKEY_CURRENT_USER, key_, name_);
    }
    UserSetting(const UserSetting&) = delete;
    UserSetting& operator=(const UserSetting&) = delete;

    void Set(DWORD type, const void* data, DWORD size) {
        RegSetKeyValueW(HKEY_CURRENT_USER, key_, name_, type, data, size);
    }

private:
    const wchar_t* key_;
    const wchar_t* name_;
    bool had_ = false;
    DWORD type_ = 0;
    std::vector<BYTE> saved_;
};
