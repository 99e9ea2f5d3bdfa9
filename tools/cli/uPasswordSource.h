#pragma once

#include <QString>

#include <functional>

/// Where quenor-cli may take the server password from.
struct TPasswordSources
{
    /// --password was given, with this value.
    bool CommandLine = false;
    QString CommandLineValue;
    /// --password-file, empty when not given.
    QString File;
    /// The environment variable's name.
    QString Variable;
};

/// The password from the first source that has one: the command line (with a warning through AWarn, since any
/// user of the machine can read it), the file's first line, the environment variable, else a prompt on the
/// controlling terminal without echo. Empty when there is no terminal to ask. Raises Exception for a file that
/// cannot be read.
[[nodiscard]] QString ReadServerPassword(const TPasswordSources& ASources,
                                         const std::function<void(const QString&)>& AWarn);
