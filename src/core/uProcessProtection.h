#pragma once

/// Keeps this process's memory, which holds the app password's keys, the server password and the documents
/// shown, from other processes of the same user and from core files: the process becomes non-dumpable (no
/// core file on a crash, no ptrace attach and no reading of its memory under /proc by the user's other
/// programs; its /proc files then belong to root) and its core file size limit becomes 0, also for the
/// programs it starts. Called first thing in main(); a failing call leaves the program running, as it was.
void ProtectProcess() noexcept;
