#include <gtest/gtest.h>

#include "engine/log/log.h"

int main(int argc, char** argv) {
  kelvo::Log::SetMainThread();  // lines from the transport threads wait for DeliverPending
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
