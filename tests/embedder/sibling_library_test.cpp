// A library opened beside the code that asks for it: found by the caller's folder, errors that name
// the file and the symbol.
#include "embedder/sibling_library.h"

#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using ::testing::EndsWith;
using ::testing::HasSubstr;
using zv::embedder::SiblingLibrary;

namespace {

// The test program sits in bin/, the plug-ins in bin/lib/.
constexpr const char* kEchoPlugin = "lib/libzvtest_echo_plugin.so";

TEST(SiblingLibraryTest, OpensBesideTheCallerOnFirstUseAndNamesWhatIsMissing) {
    SiblingLibrary library(kEchoPlugin);
    EXPECT_THAT(library.path(), EndsWith(std::string("/bin/") + kEchoPlugin));
    EXPECT_FALSE(library.isOpen()) << "nothing is opened before the first symbol is asked for";

    std::string error;
    EXPECT_NE(library.symbol("ZvtestEchoPluginRegisterWithRegistrar", &error), nullptr) << error;
    EXPECT_TRUE(library.isOpen());

    EXPECT_EQ(library.symbol("no_such_symbol", &error), nullptr);
    EXPECT_THAT(error, HasSubstr("does not export no_such_symbol"));
    EXPECT_TRUE(library.isOpen()) << "a missing symbol leaves the library open";
}

TEST(SiblingLibraryTest, AMissingLibraryAnswersNothingAndIsTriedAgain) {
    SiblingLibrary library("libzvtest_not_built.so");
    for (int attempt = 0; attempt < 2; ++attempt) {
        std::string error;
        EXPECT_EQ(library.symbol("anything", &error), nullptr);
        EXPECT_THAT(error, HasSubstr("Cannot load " + library.path()));
        EXPECT_FALSE(library.isOpen());
    }
}

}  // namespace
