#include <QApplication>
#include <QStandardPaths>

#include <gtest/gtest.h>

// Every test binary runs inside a real (offscreen) application object, so widgets, timers and queued
// deliveries behave as in the program.
int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    // Data, settings and caches of tests go below ~/.qttest, never into the user's own Quenor folders.
    QStandardPaths::setTestModeEnabled(true);
    return RUN_ALL_TESTS();
}
