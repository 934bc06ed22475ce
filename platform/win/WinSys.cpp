#include "win/WinSys.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

namespace {

thread_local DWORD LastError = ERROR_SUCCESS;

std::string EnvOr(const char* name, const std::string& fallback) {
    const char* v = std::getenv(name);
    return v && *v ? std::string(v) : fallback;
}

std::string ConfigFolder() {
    std::string home = EnvOr("HOME", ".");
    return EnvOr("XDG_CONFIG_HOME", home + "/.config") + "/quorvia";
}

std::string EnsureFolder(const std::string& path) {
    std::error_code ec;
    std::filesystem::create_directories(path, ec);
    return path;
}

}  // namespace

BOOL GetVersionEx(TOSVersionInfoEx& info) {
    info = TOSVersionInfoEx{};
    info.MajorVersion = 5;
    info.MinorVersion = 1;
    info.BuildNumber = 2600;
    info.PlatformId = VER_PLATFORM_WIN32_NT;
    info.CSDVersion = "Service Pack 2";
    info.ServicePackMajor = 2;
    info.ProductType = 1;
    return 1;
}

std::string GetWindowsDirectory() { return EnsureFolder(ConfigFolder() + "/windows"); }

std::string GetSystemDirectory() { return EnsureFolder(ConfigFolder() + "/windows/system"); }

BOOL GetUserName(std::string& name, DWORD bufferSize) {
    std::string user = EnvOr("USER", "");
    if (user.empty()) {
        if (const passwd* pw = getpwuid(getuid())) user = pw->pw_name ? pw->pw_name : "";
    }
    if (user.empty() || user.size() + 1 > bufferSize) return 0;
    name = user;
    return 1;
}

HANDLE CreateMutex(const std::string& name) {
    std::string folder = EnvOr("XDG_RUNTIME_DIR", std::filesystem::temp_directory_path().string());
    // The name may not hold a folder separator.
    std::string safe = name;
    for (char& c : safe)
        if (c == '/') c = '_';
    const std::string file = folder + "/" + safe + ".mutex";
    int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        LastError = 5;   // access denied
        return 0;
    }
    // Whoever can take the lock alone is the first holder; then every
    // holder keeps a shared lock, so a later one finds it taken.
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
        LastError = ERROR_SUCCESS;
    } else {
        LastError = ERROR_ALREADY_EXISTS;
    }
    ::flock(fd, LOCK_SH);
    return static_cast<HANDLE>(fd) + 1;
}

BOOL CloseHandle(HANDLE handle) {
    if (handle <= 0) return 0;
    return ::close(static_cast<int>(handle - 1)) == 0;
}

DWORD GetLastError() { return LastError; }

namespace {

TSoundOutput& SoundOutput() {
    static TSoundOutput output;
    return output;
}

}  // namespace

BOOL sndPlaySound(const void* sound, UINT flags) {
    return SoundOutput().Play ? SoundOutput().Play(sound, flags) : 0;
}

UINT waveOutGetNumDevs() { return SoundOutput().Devices ? SoundOutput().Devices() : 0; }

void SetSoundOutput(TSoundOutput output) { SoundOutput() = std::move(output); }
