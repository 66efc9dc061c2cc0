#include "running_mark.h"

#include <algorithm>
#include <cstddef>
#include <string>

#include <windows.h>

RunningMark::RunningMark()
{
    // Named by the program's folder, as packaging/windows/tallivo.nsi names the folder it installs
    // into: lower-cased, as Windows compares file names, and with '/' for '\\', which a name may
    // not hold. A copy that runs from another folder does not hold up that folder's setup.
    std::wstring folder(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, folder.data(), DWORD(folder.size()));
        if (length == 0)
            return;
        if (length < folder.size()) {
            folder.resize(length);
            break;
        }
        folder.resize(folder.size() * 2);
    }
    const std::size_t end = folder.find_last_of(L'\\');
    folder.resize(end == std::wstring::npos ? 0 : end);
    CharLowerBuffW(folder.data(), DWORD(folder.size()));
    std::replace(folder.begin(), folder.end(), L'\\', L'/');
    // In the user's own session.
    const std::wstring name = L"Local\\Tallivo.Running:" + folder;
    m_handle = CreateMutexW(nullptr, FALSE, name.c_str());
}

RunningMark::~RunningMark()
{
    if (m_handle)
        CloseHandle(m_handle);
}
