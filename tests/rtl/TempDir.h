// A scratch folder for one test, removed with everything in it afterwards.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

// Creates a uniquely named folder when built; File only joins a path and creates nothing. Copying
// is barred because two owners would remove the same folder.
class TempDir {
public:
    TempDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "qv-rtl-XXXXXX").string();
        // mkdtemp writes the chosen name over the X's, so it needs a writable buffer.
        char* made = ::mkdtemp(pattern.data());
        if (!made) throw std::runtime_error("cannot create a temporary folder");
        FPath = made;
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(FPath, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& Path() const { return FPath; }
    std::string File(const std::string& name) const { return FPath + "/" + name; }

private:
    std::string FPath;
};
