#pragma once

#include <QString>

/// True when the host is this machine's loopback: "localhost" (any case, with or without the final dot), an IPv4
/// address of 127.0.0.0/8, ::1, or an IPv4 loopback address mapped into IPv6. Every other name or address counts
/// as another machine, also one that may happen to resolve to the loopback: nothing is looked up.
[[nodiscard]] bool IsLoopbackHost(const QString& AHost);

/// True when a login to the server address (the UseSSL-independent address of the connection settings, with or
/// without scheme) sends the server password readable by anyone on the way: plain HTTP (or no scheme, which the
/// HTTP library takes as HTTP) to a host other than the loopback. An address that does not parse counts as such.
[[nodiscard]] bool SendsPasswordInTheClear(const QString& AServerAddress);
