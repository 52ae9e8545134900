#pragma once
// A fresh temporary folder for one test, removed with everything in it.

#include "core/tests/temp_folder.hpp"

namespace vostrel::history::testing {

using TestFolder = vostrel::testing::TempFolder;

}  // namespace vostrel::history::testing
