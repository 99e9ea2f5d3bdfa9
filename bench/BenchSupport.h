#pragma once

#include "uDemoData.h"

#include <QByteArray>

#include <chrono>

/// The large answer the list benchmarks share: table E of the folder object lists, written by the demo
/// server's writer once per process.
inline constexpr int cBenchRows = 100000;

inline const QByteArray& FolderObjectsAnswer()
{
    static const QByteArray answer = MakeFolderObjectsStream(cBenchRows);
    return answer;
}

inline double Seconds(std::chrono::steady_clock::time_point AStart)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - AStart).count();
}
