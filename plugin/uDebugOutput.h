#pragma once

#include <string_view>

/// Writes one diagnostic line to the debug channel of the process (standard error). Callers never pass key
/// material; the engine calls the plugin from several threads, so the line leaves in one write.
void DebugOutput(std::string_view ALine);
