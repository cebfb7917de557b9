// Libraries opened on first use: a missing library or function is told by name, not met later as
// a crash.
#include <gtest/gtest.h>

#include <string>

#include "sim/machine/shared_library.h"

TEST(SharedLibrary, MissingLibraryAndMissingFunctionAreNamed) {
    sim::SharedLibrary absent;
    std::string error;
    EXPECT_FALSE(absent.open("libogx-no-such-library.so.9", error));
    EXPECT_NE(error.find("libogx-no-such-library.so.9"), std::string::npos) << error;

    sim::SharedLibrary c;
    ASSERT_TRUE(c.open("libc.so.6", error)) << error;
    size_t (*length)(const char*) = nullptr;
    ASSERT_TRUE(c.bind(length, "strlen", error)) << error;
    EXPECT_EQ(length("four"), 4u);
    void (*none)() = nullptr;
    EXPECT_FALSE(c.bind(none, "ogx_no_such_function", error));
    EXPECT_NE(error.find("ogx_no_such_function"), std::string::npos) << error;
}
