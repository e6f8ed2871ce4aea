/*
 * Checks which paths are tried for a model file, and in which order, with a table of path, program
 * folder and expected list, then checks on disk that the asset bundle lies beside the running test
 * program.
 */
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "gyroscene_plugin.h"

TEST(GyroscenePluginPaths, CandidatesAddThePrefixThenTheProgramFolder) {
    using gyroscene::model_path_candidates;
    const std::string prefix = "data/app_assets/";
    struct Case {
        std::string path;
        std::string programDir;
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases = {
        {"assets/m.glb",
         "/opt/zv",
         {"assets/m.glb", "data/app_assets/assets/m.glb", "/opt/zv/assets/m.glb",
          "/opt/zv/data/app_assets/assets/m.glb"}},
        {"data/app_assets/assets/m.glb",
         "/opt/zv",
         {"data/app_assets/assets/m.glb", "assets/m.glb", "/opt/zv/data/app_assets/assets/m.glb",
          "/opt/zv/assets/m.glb"}},
        // An absolute path keeps the two tries it always had.
        {"/srv/m.glb", "/opt/zv", {"/srv/m.glb", "data/app_assets//srv/m.glb"}},
        {"assets/m.glb", "", {"assets/m.glb", "data/app_assets/assets/m.glb"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path + " in " + c.programDir);
        // The vectors are compared element by element, so order and number count: with an empty
        // program folder the list must stop after two tries.
        EXPECT_EQ(model_path_candidates(c.path, prefix, c.programDir), c.expected);
    }
    // The test program, like the application, has the asset bundle beside it.
    const std::string programDir = gyroscene::program_folder();
    // Stops here on an empty folder, because the path below would then start at the file system
    // root.
    ASSERT_FALSE(programDir.empty());
    EXPECT_TRUE(std::filesystem::is_regular_file(programDir + "/" + prefix + "assets/3d_models/camera.glb"));
}
