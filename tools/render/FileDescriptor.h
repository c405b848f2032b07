/*
 * Ties a POSIX descriptor to the life of a move-only object, with -1 standing for none, so that
 * one owner at a time closes it.
 */
#pragma once

#include <unistd.h>

#include <utility>

namespace vuskcomp::render
{

/** Owns one open file descriptor and closes it on destruction. */
class FileDescriptor final
{
public:
    FileDescriptor() = default;
    explicit FileDescriptor (int fdToOwn) noexcept : fd (fdToOwn) {}
    ~FileDescriptor() { reset(); }

    FileDescriptor (FileDescriptor&& other) noexcept : fd (std::exchange (other.fd, -1)) {}
    FileDescriptor& operator= (FileDescriptor&& other) noexcept
    {
        // Without this test, moving an object onto itself would close its descriptor.
        if (this != &other)
        {
            reset();
            fd = std::exchange (other.fd, -1);
        }
        return *this;
    }

    FileDescriptor (const FileDescriptor&) = delete;
    FileDescriptor& operator= (const FileDescriptor&) = delete;

    int get() const noexcept { return fd; }
    bool isOpen() const noexcept { return fd >= 0; }

    void reset() noexcept
    {
        if (fd >= 0)
            ::close (fd);
        // Keeps a second reset() from closing a number the system may have given out again.
        fd = -1;
    }

private:
    int fd = -1;
};

} // namespace vuskcomp::render
