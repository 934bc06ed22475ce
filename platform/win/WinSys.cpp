/*
 * Answers system queries from a fixed version record, folders kept under the user's configuration
 * folder, and the user name in the environment or the password database.
 */
#include "win/WinSys.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

namespace {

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
    // With an error code passed in, a file system failure does not throw, and the path is returned
    // whether or not the folder could be made.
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
    // The + 1 counts a terminator: a five-letter name needs bufferSize 6. On failure name keeps
    // its old value.
    if (user.empty() || user.size() + 1 > bufferSize) return 0;
    name = user;
    return 1;
}
