#pragma once

#include <string_view>

/// Writes one diagnostic line to the debug channel of the process (standard error), but only when the host
/// asks for it with the environment variable QUENOR_CRYPT_DEBUG (set, not empty, not "0"); otherwise nothing.
/// Callers never pass key material; the engine calls the plugin from several threads, so the line leaves in
/// one write.
void DebugOutput(std::string_view ALine);
/// Whether the host asked for the debug lines; callers skip building a line that would not be written.
[[nodiscard]] bool DebugOutputEnabled();
