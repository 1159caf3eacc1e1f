#pragma once
// Holds back what is written to the process's stderr for a while. OpenAL Soft and ALSA print
// their device probing straight to file descriptor 2, so only catching the descriptor itself
// keeps that text out of a run that ends up with no sound card.

#include <string>

namespace Kelvara {

class HeldStderr {
public:
    HeldStderr();   // from now on stderr goes to a temporary file (left as it is if none opens)
    ~HeldStderr();  // puts stderr back; what was held is dropped unless taken
    HeldStderr(const HeldStderr&) = delete;
    HeldStderr& operator=(const HeldStderr&) = delete;

    // Puts stderr back and returns what was written meanwhile.
    std::string Take();

private:
    int saved_ = -1;  // the real stderr
    int held_ = -1;   // the temporary file
};

}  // namespace Kelvara
