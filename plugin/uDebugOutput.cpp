#include "uDebugOutput.h"

#include <string>

#include <unistd.h>

void DebugOutput(std::string_view ALine)
{
    std::string line;
    line.reserve(ALine.size() + 1);
    line.append(ALine);
    line.push_back('\n');
    const char* rest = line.data();
    std::size_t left = line.size();
    while (left > 0) {
        const ssize_t written = ::write(STDERR_FILENO, rest, left);
        if (written <= 0) {
            return; // a closed or full channel must never disturb the engine
        }
        rest += written;
        left -= static_cast<std::size_t>(written);
    }
}
