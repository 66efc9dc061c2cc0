#include <gtest/gtest.h>

#include <QApplication>

int main(int argc, char **argv)
{
    // Offscreen, unless a case needs what only a real display has (TALLIVO_TEST_QPA=xcb).
    const QByteArray platform = qgetenv("TALLIVO_TEST_QPA");
    qputenv("QT_QPA_PLATFORM", platform.isEmpty() ? QByteArray("offscreen") : platform);
    testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
