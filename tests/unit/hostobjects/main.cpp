/*
 * Runs every host-object test with a QCoreApplication and all host objects registered beforehand.
 */
#include "script/runtime/objectfactory.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    orval::script::registerHostObjects(orval::script::ObjectFactory::instance());
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
