/*
 * Links the engine and checks FileExists rejects a null path.
 */
#include <gtest/gtest.h>

#include "engine/file.h"

TEST(Build, LinksTheEngine) { EXPECT_FALSE(FileExists(nullptr)); }
