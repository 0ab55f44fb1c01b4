// Test entry for libraries that need no widgets: a QCoreApplication only
// (the Oracle access layer finds the program's folder through it), so these
// tests also prove that their libraries run without a GUI.
#include <QCoreApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
