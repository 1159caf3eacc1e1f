#include "backends/openal/held_stderr.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace Kelvara {

HeldStderr::HeldStderr() {
#ifdef __EMSCRIPTEN__
    // The browser's OpenAL prints nothing to hold back, and its stderr (the page's console)
    // does not come back from a dup2: the page would go silent for good.
    return;
#endif
    std::fflush(stderr);
    std::FILE* file = std::tmpfile();
    if (file == nullptr)
        return;
    held_ = ::dup(::fileno(file));
    std::fclose(file);  // the file lives on through held_, and is gone once that is closed
    saved_ = held_ >= 0 ? ::dup(STDERR_FILENO) : -1;
    if (saved_ < 0 || ::dup2(held_, STDERR_FILENO) < 0) {
        if (saved_ >= 0)
            ::close(saved_);
        if (held_ >= 0)
            ::close(held_);
        saved_ = held_ = -1;
    }
}

HeldStderr::~HeldStderr() {
    (void)Take();
}

std::string HeldStderr::Take() {
    if (saved_ < 0)
        return {};
    std::fflush(stderr);
    ::dup2(saved_, STDERR_FILENO);
    ::close(saved_);
    saved_ = -1;
    std::string text;
    if (::lseek(held_, 0, SEEK_SET) == 0) {
        char buf[4096];
        ssize_t n = 0;
        while ((n = ::read(held_, buf, sizeof buf)) > 0)
            text.append(buf, size_t(n));
    }
    ::close(held_);
    held_ = -1;
    return text;
}

}  // namespace Kelvara
