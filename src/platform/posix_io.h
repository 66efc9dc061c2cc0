#pragma once

// The POSIX file calls of the text files. On Windows they map onto the C runtime's own, with two
// things made explicit that POSIX takes for granted: a file is opened in binary mode, so that its
// bytes are read and written as they are (no CR LF or Ctrl-Z translation), and it is not handed
// to child processes. Advice to the cache, controlling terminals and non-blocking opens have no
// counterpart there and do nothing.

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#ifdef _WIN32
#include <io.h>

#define O_CLOEXEC (_O_NOINHERIT | _O_BINARY)
#define O_NOCTTY 0
#define O_NONBLOCK 0
#define POSIX_FADV_SEQUENTIAL 0

inline int posix_fadvise(int, off_t, off_t, int)
{
    return 0;
}

inline int fsync(int fd)
{
    return ::_commit(fd);
}

inline int fdatasync(int fd)
{
    return ::_commit(fd);
}

// Moves the file position, unlike POSIX: its callers read at explicit offsets only, and an
// appending writer writes to the end anyway.
inline ssize_t pread(int fd, void *buffer, size_t size, off_t offset)
{
    if (::_lseeki64(fd, offset, SEEK_SET) < 0)
        return -1;
    return ::_read(fd, buffer, unsigned(size));
}
#endif
