#include "uDebugOutput.h"

#include <cstdlib>
#include <string>

#include <unistd.h>

namespace {
// Read once: the engine calls the plugin for every page, from several threads.
const bool GDebugWanted = [] {
    const char* value = std::getenv("QUENOR_CRYPT_DEBUG");
    return value != nullptr && *value != '\0' && std::string_view(value) != "0";
}();
} // namespace

bool DebugOutputEnabled()
{
    return GDebugWanted;
}

void DebugOutput(std::string_view ALine)
{
    if (!GDebugWanted) {
        return;
    }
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
