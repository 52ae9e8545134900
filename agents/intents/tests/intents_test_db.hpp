#pragma once
// A fresh, fully upgraded "history.db" for the intent and approach tests.

#include "agents/history/tests/history_test_db.hpp"

namespace vostrel::intents::testing {

using history::testing::HistoryDbTest;
using history::testing::kNowMs;

}  // namespace vostrel::intents::testing
