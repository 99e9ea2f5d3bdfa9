#pragma once

#include <QString>

#include <cstdint>

/// What a status vector of the engine says about the file system, read from its codes and the operating
/// system's error number rather than from its English text.
struct TEngineFault
{
    enum class TKind
    {
        Other,
        ReadOnly,
        NoSpace,
        Missing,
        Damaged,
    };
    TKind Kind = TKind::Other;
    /// The file the engine names, when it names one.
    QString FileName;
};

/// Reads an engine status vector (isc_arg_... pairs up to isc_arg_end).
[[nodiscard]] TEngineFault ClassifyEngineStatus(const intptr_t* AStatus);

/// A German message for the user that says what is broken and what to do, for the faults of the file system
/// and of damaged files; empty for every other fault, whose engine text stays as it is.
[[nodiscard]] QString GermanEngineMessage(const TEngineFault& AFault);
