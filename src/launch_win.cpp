// The Start menu's command on Windows, as tallivo-launch is the Linux menu's. The program keeps
// rus.dms and ue.dms in its current folder; this gives it the lists' folder, %APPDATA%\Tallivo,
// made again and given the default lists when it has gone, as the installer first made it. It
// never overwrites a file and writes nothing when the folder cannot be written; the program then
// starts there and reports on its own. When the folder cannot be made at all, it says so and
// starts nothing: the program would write its lists into whatever folder it was started in.
// With --lists it only makes the folder and writes the missing lists, silently: the installer's
// first filling of the folder.

#include "default_lists.h"

#include <windows.h>

#include <knownfolders.h>
#include <shlobj.h>

#include <string>

namespace {

std::wstring knownFolder(REFKNOWNFOLDERID id)
{
    PWSTR path = nullptr;
    std::wstring folder;
    if (SUCCEEDED(SHGetKnownFolderPath(id, 0, nullptr, &path)))
        folder = path;
    CoTaskMemFree(path);
    return folder;
}

std::wstring folderOfThisProgram()
{
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, path.data(), DWORD(path.size()));
        if (length == 0)
            return std::wstring();
        if (length < path.size()) {
            path.resize(length);
            break;
        }
        path.resize(path.size() * 2);
    }
    return path.substr(0, path.find_last_of(L'\\'));
}

bool isFolder(const std::wstring &path)
{
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool exists(const std::wstring &path)
{
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES
        || GetLastError() != ERROR_FILE_NOT_FOUND;
}

// Writes the file whole under a temporary name and moves it in under its own, which fails rather
// than replaces: neither a half-written list nor a clobbered one is ever seen under the name.
void createOnce(const std::wstring &name, const std::string &bytes)
{
    if (bytes.empty())
        return;
    const std::wstring temporary = name + L"." + std::to_wstring(GetCurrentProcessId()) + L".new";
    const HANDLE file = CreateFileW(
        temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return;
    DWORD written = 0;
    const bool whole = WriteFile(file, bytes.data(), DWORD(bytes.size()), &written, nullptr)
        && written == bytes.size();
    const bool closed = CloseHandle(file);
    if (!whole || !closed || !MoveFileExW(temporary.c_str(), name.c_str(), MOVEFILE_WRITE_THROUGH))
        DeleteFileW(temporary.c_str());
}

// The separator that the program reads: the first character of the decimal symbol of the
// regional settings, a point when it cannot be read.
char32_t programSeparator()
{
    wchar_t decimal[8] = {};
    return GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, LOCALE_SDECIMAL, decimal, 8) > 0
            && decimal[0] != L'\0'
        ? char32_t(decimal[0])
        : U'.';
}

} // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR arguments, int show)
{
    const bool listsOnly = arguments != nullptr && std::wstring(arguments) == L"--lists";
    const std::wstring roaming = knownFolder(FOLDERID_RoamingAppData);
    std::wstring start;
    if (!roaming.empty()) {
        const std::wstring data = roaming + L"\\Tallivo";
        if (!isFolder(data))
            CreateDirectoryW(data.c_str(), nullptr);
        if (isFolder(data)) {
            start = data;
            const char separator = defaultListSeparator(programSeparator());
            for (const std::string_view name : kDefaultListNames) {
                const std::wstring list = data + L"\\" + std::wstring(name.begin(), name.end());
                if (!exists(list))
                    createOnce(list, defaultList(name, separator));
            }
        }
    }
    if (listsOnly)
        return start.empty() ? 1 : 0;
    if (start.empty()) {
        const std::wstring text = L"Не удается создать папку списков номиналов "
            + (roaming.empty() ? std::wstring(L"%APPDATA%") : roaming) + L"\\Tallivo.";
        MessageBoxW(nullptr, text.c_str(), L"Таливо", MB_OK | MB_ICONERROR);
        return 1;
    }

    const std::wstring here = folderOfThisProgram();
    std::wstring program = here + L"\\tallivo.exe";
    std::wstring commandLine = L"\"" + program + L"\"";
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = WORD(show);
    PROCESS_INFORMATION process = {};
    if (!CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
            start.c_str(), &startup, &process))
        return 1;
    CloseHandle(process.hThread);
    // Waits, so that whoever started the shortcut learns how the program ended.
    DWORD status = 1;
    WaitForSingleObject(process.hProcess, INFINITE);
    GetExitCodeProcess(process.hProcess, &status);
    CloseHandle(process.hProcess);
    return int(status);
}
