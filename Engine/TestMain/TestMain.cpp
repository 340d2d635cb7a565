// Entry point of every test program: each test case runs in its own process (CTest runs them one by
// one), so the engine's singletons start fresh; this main only keeps the log quiet unless asked.
#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv)
{
	testing::InitGoogleTest(&argc, argv);
	return RUN_ALL_TESTS();
}
