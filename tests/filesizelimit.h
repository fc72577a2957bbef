#pragma once

// A disk that takes only so much, for the tests of the files the program writes.

#include <csignal>
#include <sys/resource.h>

namespace tuvel::test {

// The process may write at most `bytes` to any file while it lives (a full disk, a quota): a write past it fails
// with EFBIG instead of stopping the process.
struct FileSizeLimit {
    struct rlimit saved {};
    void (*previous)(int) = nullptr;
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &saved);
        struct rlimit small = saved;
        small.rlim_cur = bytes;
        previous = std::signal(SIGXFSZ, SIG_IGN);
        setrlimit(RLIMIT_FSIZE, &small);
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, previous);
    }
    FileSizeLimit(const FileSizeLimit &) = delete;
    FileSizeLimit &operator=(const FileSizeLimit &) = delete;
};

} // namespace tuvel::test
