#include <gtest/gtest.h>

#include <QApplication>
#include <QByteArray>

int main(int argc, char **argv)
{
    // Offscreen, unless a run asks for another platform: a real display for what only it has
    // (the X11 selection), or the system's own under Wine (the text-fit test).
    const QByteArray platform = qgetenv("TALLIVO_TEST_PLATFORM");
    qputenv("QT_QPA_PLATFORM", platform.isEmpty() ? QByteArray("offscreen") : platform);
    testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
