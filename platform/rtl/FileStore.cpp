/*
 * Stamps, reads and replaces files through POSIX calls, reporting a failed call by its return
 * value. A read gathers blocks until end of file; a replacement is written to a neighbouring file
 * that then takes the old name in one rename.
 */
#include "rtl/FileStore.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace qv_file {

TFileStamp StampOf(const std::string& fileName) {
    TFileStamp stamp;
    struct stat st;
    // A failed stat leaves the default stamp, so two stamps of a missing file compare equal.
    if (::stat(fileName.c_str(), &st) == 0) {
        stamp.Exists = true;
        stamp.Size = st.st_size;
        stamp.MTimeNs = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
        stamp.Inode = st.st_ino;
    }
    return stamp;
}

bool ReadWholeFile(const std::string& fileName, std::string& data) {
    data.clear();
    int fd = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st;
    // Opening a folder read-only succeeds, so it has to be refused here.
    if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        ::close(fd);
        return false;
    }
    char buffer[65536];
    bool ok = true;
    while (true) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) ok = false;
        if (n <= 0) break;
        data.append(buffer, static_cast<size_t>(n));
    }
    ::close(fd);
    return ok;
}

bool ReplaceWholeFile(const std::string& fileName, const std::string& data) {
    std::string temp = fileName + ".tmp~";
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return false;
    size_t done = 0;
    while (done < data.size()) {
        // write may take only part of the data; the next turn goes on from done.
        ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    bool ok = done == data.size();
    // close stands first in the test so that it runs even after a short write.
    ok = (::close(fd) == 0) && ok;
    if (ok) ok = std::rename(temp.c_str(), fileName.c_str()) == 0;
    if (!ok) ::unlink(temp.c_str());
    return ok;
}

}  // namespace qv_file
